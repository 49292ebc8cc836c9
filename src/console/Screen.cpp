/*
 * Places bytes on a grid of cells as a teletype would. PrintItem sends its bytes through PutByte,
 * which acts on control codes and hands the rest to PutGlyph, where the cursor advances and the
 * wrap is put off. While pending_wrap_ is set, column_ stays at 80, so code that needs the next
 * free column tests the flag first. TakeChanged and TakeBeeps reset what they report.
 */
#include "console/Screen.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tamberlyx {

namespace {

constexpr std::uint8_t kBlank = ' ';

}  // namespace

Screen::Screen() { BlankRows(1, kRows); }

void Screen::PrintItem(const ByteString& item) {
  const std::size_t used = pending_wrap_ ? kColumns : column_ - 1;
  // With the cursor in column 71, 70 cells are used, so an item of 11 bytes starts on the next
  // row. An item already at column 1 stays there, however long, and wraps in PutGlyph.
  if (used != 0 && item.size() > kColumns - used) EndLine();
  for (char byte : item) PutByte(static_cast<std::uint8_t>(byte));
}

void Screen::EndLine() {
  pending_wrap_ = false;
  column_ = 1;
  if (row_ >= kTextRows) {
    ScrollTextArea();
    row_ = kTextRows;
  } else {
    ++row_;
  }
  changed_ = true;
}

void Screen::PadToColumn(int column) {
  // A pending wrap counts as column 81, so padding to a column from 1 to 80 starts a new row.
  const int current = pending_wrap_ ? kColumns + 1 : column_;
  int blanks = column - current;
  if (current > column) {
    EndLine();
    blanks = column - 1;
  }
  for (int i = 0; i < blanks; ++i) PutGlyph(kBlank);
}

void Screen::Clear() {
  BlankRows(1, kRows);
  row_ = 1;
  column_ = 1;
  pending_wrap_ = false;
  changed_ = true;
}

void Screen::MoveCursor(int row, int column, bool visible) {
  row_ = std::clamp(row, 1, kTextRows);
  column_ = std::clamp(column, 1, kColumns);
  pending_wrap_ = false;
  cursor_visible_ = visible;
  changed_ = true;
}

void Screen::HideCursor() {
  if (cursor_visible_) changed_ = true;
  cursor_visible_ = false;
}

int Screen::CursorRow() const {
  if (pending_wrap_) return std::min(row_ + 1, kTextRows);
  return row_;
}

int Screen::CursorColumn() const { return pending_wrap_ ? 1 : column_; }

std::string Screen::Row(int row) const {
  const auto& cells = cells_[row - 1];
  return std::string(cells.begin(), cells.end());
}

std::vector<std::string> Screen::ShownLines() const {
  int rows = kRows;
  while (rows > 0 && Row(rows).find_first_not_of(' ') == std::string::npos) --rows;
  std::vector<std::string> lines;
  for (int row = 1; row <= rows; ++row) {
    std::string line = Row(row);
    // On a blank row npos + 1 is 0, so the whole line is erased and stays as an empty one.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

int Screen::TakeBeeps() { return std::exchange(pending_beeps_, 0); }

bool Screen::TakeChanged() { return std::exchange(changed_, false); }

void Screen::PutByte(std::uint8_t byte) {
  switch (byte) {
    case 7: Beep(); return;
    case 9: Tab(); return;
    case 10:
    case 13: EndLine(); return;
    case 11: MoveCursor(1, 1, cursor_visible_); return;
    case 12:
      BlankRows(1, kTextRows);
      MoveCursor(1, 1, cursor_visible_);
      return;
    case 28:
      if (!pending_wrap_ && column_ < kColumns) {
        ++column_;
        changed_ = true;
      }
      return;
    case 29: MoveCursor(row_, pending_wrap_ ? kColumns - 1 : column_ - 1, cursor_visible_); return;
    case 30: MoveCursor(row_ - 1, column_, cursor_visible_); return;
    case 31: MoveCursor(row_ + 1, column_, cursor_visible_); return;
    default: PutGlyph(byte);
  }
}

void Screen::PutGlyph(std::uint8_t byte) {
  // The wrap waits for the next glyph, so filling column 80 of row 24 does not scroll by itself.
  if (pending_wrap_) EndLine();
  cells_[row_ - 1][column_ - 1] = byte;
  if (column_ == kColumns) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
  changed_ = true;
}

void Screen::Tab() {
  do {
    // At least one blank is printed: from column 1 the tab ends at column 9, and from column 9 at
    // 17.
    PutGlyph(kBlank);
  } while (!pending_wrap_ && (column_ - 1) % 8 != 0);
}

void Screen::ScrollTextArea() {
  // Rows 2 to 24 move up by one; row 25 is outside the range.
  std::copy(cells_.begin() + 1, cells_.begin() + kTextRows, cells_.begin());
  BlankRows(kTextRows, kTextRows);
}

void Screen::BlankRows(int first, int last) {
  for (int row = first; row <= last; ++row) cells_[row - 1].fill(kBlank);
  changed_ = true;
}

}  // namespace tamberlyx
