#define NCURSES_WIDECHAR 1

#include "platform/posix/TerminalFrames.h"

#include <curses.h>

#include <algorithm>
#include <string_view>

#include "console/Cp437.h"

namespace tamberlyx {

namespace {

constexpr std::string_view kSizeNotice = "Tamberlyx needs a terminal of 80 columns and 25 rows.";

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

TerminalFrames::TerminalFrames(bool utf8) : glyphs_(std::make_unique<Glyphs>()) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    wchar_t glyph[2] = {utf8 ? static_cast<wchar_t>(Cp437Glyph(value)) : static_cast<wchar_t>(AsciiStandIn(value)),
                        L'\0'};
    setcchar(&glyphs_->cells[value], glyph, A_NORMAL, 0, nullptr);
  }
}

TerminalFrames::~TerminalFrames() = default;

void TerminalFrames::Draw(const Screen& screen) {
  if (LINES < Screen::kRows || COLS < Screen::kColumns) {
    DrawNotice();
    return;
  }
  if (notice_shown_) {
    clear();
    notice_shown_ = false;
    diff_.Forget();
  }
  for (int row = 1; row <= Screen::kRows; ++row) {
    const ColumnSpan span = diff_.TakeChanged(screen, row);
    if (!span.Empty()) DrawCells(row, screen.RowCells(row), span.first, span.last);
  }
  move(screen.DrawRow() - 1, screen.DrawColumn() - 1);
  curs_set(screen.CursorVisible() ? 1 : 0);
  refresh();
}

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

void TerminalFrames::DrawNotice() {
  erase();
  curs_set(0);
  mvaddnstr(0, 0, kSizeNotice.data(), std::min<int>(COLS, static_cast<int>(kSizeNotice.size())));
  refresh();
  notice_shown_ = true;
}

std::string ReplayText(const Screen& screen, bool utf8) {
  std::string text;
  for (const std::string& line : screen.ShownLines()) {
    for (char byte : line) {
      const auto value = static_cast<std::uint8_t>(byte);
      text += utf8 ? Cp437Utf8(value) : std::string(1, AsciiStandIn(value));
    }
    text += '\n';
  }
  return text;
}

}  // namespace tamberlyx
