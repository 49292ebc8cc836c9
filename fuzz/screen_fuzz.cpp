// The screen model under printing (any bytes, control bytes included), line
// ends, padding, clearing and cursor moves in any order, held after every
// step against the screen's rules written out plainly below: the cursor and
// its visibility after every step; every cell, the bells, and that a visible
// change is reported at every frame and at the end.
// Row 25 stays blank and the cursor inside rows 1 to 24, columns 1 to 80.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "console/Screen.h"

namespace {

using tamberlyx::Screen;

constexpr int kColumns = 80;
constexpr int kTextRows = 24;
constexpr int kPendingWrap = 81;  // the column that stands for the wait after column 80

// The teletype rules: where the next character stands (column 81 while a wrap
// is pending), what every cell holds, and the bells asked for.
struct ReferenceScreen {
  std::array<std::string, 25> rows;
  int row = 1;
  int column = 1;
  bool visible = false;
  int beeps = 0;

  ReferenceScreen() { rows.fill(std::string(kColumns, ' ')); }

  void Scroll() {
    std::rotate(rows.begin(), rows.begin() + 1, rows.begin() + kTextRows);
    rows[kTextRows - 1] = std::string(kColumns, ' ');
  }
  void EndLine() {
    column = 1;
    if (row == kTextRows) {
      Scroll();
    } else {
      ++row;
    }
  }
  void Glyph(char byte) {
    if (column == kPendingWrap) EndLine();
    rows[row - 1][column - 1] = byte;
    ++column;
  }
  void Home() {
    row = 1;
    column = 1;
  }
  void Byte(char byte) {
    switch (static_cast<std::uint8_t>(byte)) {
      case 7: ++beeps; break;
      case 9:
        do Glyph(' ');
        while (column != kPendingWrap && (column - 1) % 8 != 0);
        break;
      case 10:
      case 13: EndLine(); break;
      case 11: Home(); break;
      case 12:
        std::fill(rows.begin(), rows.begin() + kTextRows, std::string(kColumns, ' '));
        Home();
        break;
      case 28: column = column < kColumns ? column + 1 : column; break;
      case 29: column = column == kPendingWrap ? kColumns - 1 : std::max(1, column - 1); break;
      case 30: Move(row - 1, column); break;
      case 31: Move(row + 1, column); break;
      default: Glyph(byte);
    }
  }
  void Print(const std::string& item) {
    const int used = column - 1;
    if (used != 0 && static_cast<int>(item.size()) > kColumns - used) EndLine();
    for (char byte : item) Byte(byte);
  }
  void PadTo(int target) {
    int blanks = target - column;
    if (column > target) {
      EndLine();
      blanks = target - 1;
    }
    for (int i = 0; i < blanks; ++i) Glyph(' ');
  }
  void Clear() {
    rows.fill(std::string(kColumns, ' '));
    Home();
  }
  void Move(int to_row, int to_column) {
    row = std::clamp(to_row, 1, kTextRows);
    column = std::clamp(to_column, 1, kColumns);
  }
  int NextRow() const { return column == kPendingWrap ? std::min(row + 1, kTextRows) : row; }
  int NextColumn() const { return column == kPendingWrap ? 1 : column; }
  int DrawColumn() const { return std::min(column, kColumns); }

  // What the user sees: the cells, and the cursor when it shows.
  std::string Seen() const {
    std::string seen;
    for (const std::string& line : rows) seen += line;
    if (visible) seen += std::to_string(row) + "," + std::to_string(DrawColumn());
    return seen;
  }
};

void Expect(bool holds) {
  if (!holds) std::abort();
}

void CompareCursor(const Screen& screen, const ReferenceScreen& reference) {
  Expect(screen.CursorRow() >= 1 && screen.CursorRow() <= kTextRows);
  Expect(screen.CursorColumn() >= 1 && screen.CursorColumn() <= kColumns);
  Expect(screen.DrawRow() >= 1 && screen.DrawRow() <= kTextRows);
  Expect(screen.DrawColumn() >= 1 && screen.DrawColumn() <= kColumns);
  Expect(screen.CursorRow() == reference.NextRow() && screen.CursorColumn() == reference.NextColumn());
  Expect(screen.DrawRow() == reference.row && screen.DrawColumn() == reference.DrawColumn());
  Expect(screen.CursorVisible() == reference.visible);
}

void CompareCells(const Screen& screen, const ReferenceScreen& reference) {
  Expect(screen.Row(25) == std::string(kColumns, ' '));
  for (int row = 1; row <= 25; ++row) Expect(screen.Row(row) == reference.rows[row - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tamberlyx::fuzzing::FuzzInput input(data, size);
  Screen screen;
  ReferenceScreen reference;
  std::string last_seen;
  bool first_frame = true;
  while (!input.Empty()) {
    switch (input.Below(9)) {
      case 0:
      case 1: {
        const std::string item = input.Bytes(input.Byte());
        screen.PrintItem(item);
        reference.Print(item);
        break;
      }
      case 2:
        screen.EndLine();
        reference.EndLine();
        break;
      case 3: {
        const int column = 1 + input.Below(kColumns);
        screen.PadToColumn(column);
        reference.PadTo(column);
        break;
      }
      case 4:
        screen.Clear();
        reference.Clear();
        break;
      case 5: {
        const int row = input.Below(28) - 1;
        const int column = input.Below(84) - 1;
        const bool visible = input.Byte() & 1;
        screen.MoveCursor(row, column, visible);
        reference.Move(row, column);
        reference.visible = visible;
        break;
      }
      case 6:
        screen.HideCursor();
        reference.visible = false;
        break;
      case 7:
        screen.Beep();
        ++reference.beeps;
        break;
      default: {
        // A frame: the bells since the last one, and a change seen is a change reported.
        Expect(screen.TakeBeeps() == reference.beeps);
        reference.beeps = 0;
        const std::string seen = reference.Seen();
        const bool changed = screen.TakeChanged();
        Expect(changed || (!first_frame && seen == last_seen));
        last_seen = seen;
        first_frame = false;
        CompareCells(screen, reference);
      }
    }
    CompareCursor(screen, reference);
  }
  CompareCells(screen, reference);
  return 0;
}
