#define NCURSES_WIDECHAR 1

#include "platform/posix/TerminalFrames.h"

#include <curses.h>
#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "console/Cp437.h"
#include "console/HostCore.h"
#include "console/LocaleGlyphs.h"

namespace tamberlyx {

namespace {

using Row = std::array<std::uint8_t, Screen::kColumns>;

bool IsPlainAscii(Row::const_iterator begin, Row::const_iterator end) {
  return std::all_of(begin, end, [](std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; });
}

}  // namespace

// One curses cell per byte, built once: a frame copies cells instead of
// building each with setcchar.
struct TerminalFrames::Glyphs {
  std::array<cchar_t, 256> cells;
};

TerminalFrames::TerminalFrames() : glyphs_(std::make_unique<Glyphs>()) {
  // UTF-8 has every glyph: no need to ask the locale for each.
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int byte = 0; byte < 256; ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    wchar_t glyph[2] = {utf8 ? static_cast<wchar_t>(Cp437Glyph(value)) : LocaleGlyph(value), L'\0'};
    setcchar(&glyphs_->cells[value], glyph, A_NORMAL, 0, nullptr);
  }
}

TerminalFrames::~TerminalFrames() = default;

void TerminalFrames::DrawCells(int row, const Row& cells, int first, int last) {
  const auto begin = cells.begin() + first;
  const auto end = cells.begin() + last;
  if (IsPlainAscii(begin, end)) {
    // Plain ASCII needs no wide-character work: curses copies these cells
    // as they are, the same cells setcchar would build.
    std::array<chtype, Screen::kColumns> plain;
    std::copy(begin, end, plain.begin());
    mvaddchnstr(row - 1, first, plain.data(), last - first);
    return;
  }
  std::array<cchar_t, Screen::kColumns> line;
  for (int column = first; column < last; ++column) line[column] = glyphs_->cells[cells[column]];
  // Writes the cells as they are: no cursor motion, wrapping or control characters.
  mvadd_wchnstr(row - 1, first, line.data() + first, last - first);
}

void TerminalFrames::Blank() { clear(); }

void TerminalFrames::DrawNotice(const std::vector<std::string>& lines) {
  erase();
  curs_set(0);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    mvaddnstr(static_cast<int>(row), 0, lines[row].data(), static_cast<int>(lines[row].size()));
  }
  refresh();
}

void TerminalFrames::Finish(const Screen& screen) {
  move(screen.DrawRow() - 1, screen.DrawColumn() - 1);
  curs_set(screen.CursorVisible() ? 1 : 0);
  refresh();
}

std::string ReplayText(const Screen& screen) { return InLocaleEncoding(LastRowsText(screen, LocaleGlyph, L"\n")); }

}  // namespace tamberlyx
