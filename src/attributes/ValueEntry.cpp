/*
 * Holds the screen and the two prompts that the attribute loops are built from. A caller draws the
 * screen, gets an index from the letter prompt, then passes a callback that prints its own wording
 * for the number prompt. Neither prompt changes the editor state; storing the result is left to
 * the caller.
 */
#include "attributes/ValueEntry.h"

#include <string>

#include "attributes/AttributeTable.h"
#include "console/KeyCodes.h"
#include "console/NumberField.h"
#include "text/ByteString.h"
#include "text/ProgramTexts.h"

namespace tamberlyx {

namespace {

constexpr int kLargestValue = 255;

}  // namespace

void DrawAttributeScreen(const EditorState& state, Console& console, std::initializer_list<const char*> heading,
                         std::initializer_list<const char*> body) {
  console.ClearScreen();
  ShowAttributeTable(state, console);
  console.PrintLine("");
  for (const char* line : heading) console.PrintLine(line);
  console.Beep();
  for (const char* line : body) console.PrintLine(line);
  console.PrintText("Please choose an attribute [A..W] or [ESC] to quit: ");
}

std::optional<int> ChooseAttribute(Console& console) {
  for (;;) {
    const KeyCode key = console.WaitKey(AskedKeys::kAttribute).InCapitals();
    if (key.Types(kEscape)) return std::nullopt;
    if (key.TypesFrom('A', 'W')) {
      console.PrintLine(OneByte(key.character));
      // Capitals were forced above, so both 'c' and 'C' give index 2.
      return key.character - 'A';
    }
  }
}

std::optional<int> ReadAttributeValue(Console& console, const std::function<void()>& print_prompt) {
  for (;;) {
    console.PrintLine("");
    print_prompt();
    const int value = ReadNumber(console);
    // 255 passes and 256 is refused; the loop then runs the callback again, so the whole prompt is
    // reprinted.
    if (value > kLargestValue) {
      console.PrintLine("");
      console.Beep();
      console.PrintLine("The value must be from 0 to 255, inclusive.");
      console.PrintLine("Please try again.");
      continue;
    }
    if (value == kNoNumberEntered) {
      console.PrintLine("");
      console.Beep();
      console.PrintText(std::string("Entry aborted... ") + kPressAKey);
      // Callers clear the screen on their next pass, so without this wait the message would vanish
      // unread.
      console.WaitKey();
      return std::nullopt;
    }
    return value;
  }
}

}  // namespace tamberlyx
