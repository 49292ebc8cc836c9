#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif

#include <curses.h>

#include <array>

#include "console/Cp437.h"
#include "console/Screen.h"

namespace tamberlyx::testing {

// The way frames were drawn before rows were compared: every cell built anew
// with setcchar, whatever changed. The terminal host must send the very same
// bytes; the benchmarks measure against it. Kept out of line so that a
// profiler can count frames.
[[gnu::noinline]] inline void DrawEveryCell(const Screen& screen) {
  std::array<cchar_t, Screen::kColumns> cells;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      wchar_t glyph[2] = {static_cast<wchar_t>(Cp437Glyph(screen.Cell(row, column))), L'\0'};
      setcchar(&cells[column - 1], glyph, A_NORMAL, 0, nullptr);
    }
    mvadd_wchnstr(row - 1, 0, cells.data(), Screen::kColumns);
  }
  move(screen.DrawRow() - 1, screen.DrawColumn() - 1);
  curs_set(screen.CursorVisible() ? 1 : 0);
  refresh();
}

}  // namespace tamberlyx::testing
