// Arbitrary bytes, as a description read from disk, printed on the screen
// model: the cursor must stay on the screen and row 25 must stay blank.
#include <cstdint>
#include <cstdlib>

#include "console/Screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tamberlyx::Screen screen;
  const tamberlyx::ByteString text(reinterpret_cast<const char*>(data), size);
  screen.PrintItem(text);
  screen.PadToColumn(1 + static_cast<int>(size % 80));
  screen.PrintItem(text);
  screen.EndLine();
  const bool inside = screen.CursorRow() >= 1 && screen.CursorRow() <= tamberlyx::Screen::kTextRows &&
                      screen.CursorColumn() >= 1 && screen.CursorColumn() <= tamberlyx::Screen::kColumns;
  if (!inside || screen.Row(tamberlyx::Screen::kRows) != std::string(80, ' ')) std::abort();
  return 0;
}
