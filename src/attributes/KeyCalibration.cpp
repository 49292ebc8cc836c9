/*
 * Gets one known attribute value from the user and derives the key seed from it. It shares the
 * table screen, letter prompt and number prompt with the ordinary editor, but hands the number to
 * CalibrateKeySeed instead of storing it itself. One accepted value ends the loop.
 */
#include "attributes/KeyCalibration.h"

#include <array>
#include <optional>

#include "attributes/AttributeCodec.h"
#include "attributes/ValueEntry.h"
#include "text/ByteString.h"

namespace tamberlyx {

bool AskForKnownValue(EditorState& state, Console& console) {
  for (;;) {
    DrawAttributeScreen(state, console, {"*** I need more information to decode the file!!! ***"},
                        {"Do you recall a value for any one of those attributes?  If you do",
                         "please type the letter [A..W] of that attribute and specify its",
                         "value.  If not, press [ESC] to quit this program.  You may then",
                         "startup UnderWorld, load up the character and take a look at his",
                         "or her settings before jumping back into the editor."});
    const std::optional<int> index = ChooseAttribute(console);
    if (!index) return false;
    const std::optional<int> value = ReadAttributeValue(console, [&] {
      console.PrintText("Enter a value for ");
      console.PrintText(state.AttributeNames[*index]);
      console.PrintText(": ");
    });
    // After an aborted entry the loop redraws the screen and asks for a letter again, with the
    // state untouched, so the user may pick another attribute.
    if (value) {
      CalibrateKeySeed(state, *index, *value);
      // The key now follows the user's value: the main flow says so on the next screen.
      state.ChangeFlag = 1;
      return true;
    }
  }
}

}  // namespace tamberlyx
