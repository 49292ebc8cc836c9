#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "text/ByteString.h"

namespace tamberlyx {

// The 80x25 text screen with its teletype rules: rows 1 to 24 scroll, row 25
// is left alone, a character printed in column 80 leaves a pending wrap.
// Pure model, no I/O; rows and columns count from 1.
class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kTextRows = 24;

  // A blank screen with a hidden cursor at row 1, column 1.
  Screen();

  // Prints one text item: the fit test, then every byte by the teletype rules.
  void PrintItem(const ByteString& item);

  // Ends the line: column 1 of the next row, scrolling on row 24.
  void EndLine();

  // Prints blanks until the next character will stand in `column`.
  void PadToColumn(int column);

  // Blanks all 25 rows and homes the cursor; visibility is unchanged.
  void Clear();

  // Asks for one bell, sounded with the next frame.
  void Beep() { ++pending_beeps_; }

  // Moves the cursor, ending any pending wrap, and shows or hides it.
  void MoveCursor(int row, int column, bool visible);

  // Hides the cursor without moving it.
  void HideCursor();

  // Row of the next character (1 to 24); in the pending wrap, the next row.
  int CursorRow() const;

  // Column of the next character (1 to 80); 1 in the pending wrap.
  int CursorColumn() const;

  bool CursorVisible() const { return cursor_visible_; }

  // Where the terminal's cursor is drawn: the cell the cursor stands on.
  int DrawRow() const { return row_; }
  int DrawColumn() const { return column_; }

  // The 80 bytes of `row` (1 to 25); blanks are 32, never 0.
  std::string Row(int row) const;

  // The rows up to the last one that holds anything, each without its
  // trailing blanks: what stays readable once the program has ended.
  std::vector<std::string> ShownLines() const;

  // The 80 bytes of `row` (1 to 25) as the model holds them.
  const std::array<std::uint8_t, kColumns>& RowCells(int row) const { return cells_[row - 1]; }

  // The byte in one cell.
  std::uint8_t Cell(int row, int column) const { return cells_[row - 1][column - 1]; }

  // Returns the bells asked for since the last call, and forgets them.
  int TakeBeeps();

  // True when anything visible changed since the last call.
  bool TakeChanged();

 private:
  void PutByte(std::uint8_t byte);
  void PutGlyph(std::uint8_t byte);
  void Tab();
  void ScrollTextArea();
  void BlankRows(int first, int last);

  std::array<std::array<std::uint8_t, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool pending_wrap_ = false;
  bool cursor_visible_ = false;
  int pending_beeps_ = 0;
  bool changed_ = true;
};

}  // namespace tamberlyx
