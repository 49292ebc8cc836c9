/*
 * Reads a number of up to three digits at the cursor, redrawing the field before each key, and
 * returns 0 to 999, or kNoNumberEntered after Escape or an empty Enter.
 */
#include "console/NumberField.h"

#include <cstddef>
#include <string>

#include "console/KeyCodes.h"
#include "text/ByteString.h"

namespace tamberlyx {

namespace {

constexpr std::size_t kFieldWidth = 3;

}  // namespace

int ReadNumber(Console& console) {
  const int column = console.CursorColumn();
  const int row = console.CursorRow();
  ByteString entry;
  for (;;) {
    console.MoveCursor(row, column, false);
    // Blanks the field first, so that Backspace on "12" leaves "1" and no stale 2.
    console.PrintText("   ");
    console.MoveCursor(row, column, true);
    console.PrintText(entry);
    const KeyCode key = console.WaitKey(AskedKeys::kNumber);
    if (key.TypesFrom('0', '9') && entry.size() < kFieldWidth) {
      entry += static_cast<char>(key.character);
    } else if (key.Types(kBackspace) && !entry.empty()) {
      entry.pop_back();
    } else if (key.Types(kEnter)) {
      console.PrintLine("");
      break;
    } else if (key.Types(kEscape)) {
      entry.clear();
      console.MoveCursor(row, column, false);
      console.PrintLine("ESC");
      break;
    }
  }
  console.HideCursor();
  // std::stoi throws on empty text, hence the test; "007" gives 7.
  return entry.empty() ? kNoNumberEntered : std::stoi(entry);
}

}  // namespace tamberlyx
