/*
 * Edits a short number in place: each pass repaints the field from `entry`, waits for one key and
 * applies it.
 */
#include "console/NumberField.h"

#include <cstddef>
#include <string>

#include "console/ByteString.h"
#include "console/KeyCodes.h"

namespace tamberlyx {

namespace {

constexpr std::size_t kFieldWidth = 3;

bool IsDigit(const KeyString& key) { return key >= "0" && key <= "9"; }

}  // namespace

int ReadNumber(Console& console) {
  const int column = console.CursorColumn();
  const int row = console.CursorRow();
  ByteString entry;
  for (;;) {
    console.MoveCursor(row, column, false);
    // The blanks wipe a digit that Backspace took back; the cursor then returns to the field's
    // start.
    console.PrintText("   ");
    console.MoveCursor(row, column, true);
    console.PrintText(entry);
    const KeyString key = console.WaitKey(AskedKeys::kNumber);
    if (IsDigit(key) && entry.size() < kFieldWidth) {
      entry += key;
    } else if (key == OneByte(kBackspace) && !entry.empty()) {
      entry.pop_back();
    } else if (key == OneByte(kEnter)) {
      console.PrintLine("");
      break;
    } else if (key == OneByte(kEscape)) {
      entry.clear();
      console.MoveCursor(row, column, false);
      console.PrintLine("ESC");
      break;
    }
  }
  console.HideCursor();
  // At most three digits get here, so stoi cannot overflow; "007" gives 7.
  return entry.empty() ? kNoNumberEntered : std::stoi(entry);
}

}  // namespace tamberlyx
