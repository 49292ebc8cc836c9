#include "attributes/KeyCalibration.h"

#include <array>

#include "attributes/AttributeCodec.h"
#include "attributes/ValueEntry.h"
#include "console/ByteString.h"

namespace tamberlyx {

bool AskForKnownValue(EditorState& state, Console& console) {
  for (;;) {
    DrawAttributeScreen(state, console, {"*** I need more information to decode the file!!! ***"},
                        {"Do you recall a value for any one of those attributes?  If you do",
                         "please type the letter [A..W] of that attribute and specify its",
                         "value.  If not, press [ESC] to quit this program.  You may then",
                         "startup UnderWorld, load up the character and take a look at his",
                         "or her settings before jumping back into the editor."});
    const int index = ChooseAttribute(console);
    if (index == kEscapePressed) return false;
    const int value = ReadAttributeValue(console, [&] {
      console.PrintText("Enter a value for ");
      console.PrintText(state.AttributeNames[index]);
      console.PrintText(": ");
    });
    if (value >= 0) {
      CalibrateKeySeed(state, index, value);
      return true;
    }
  }
}

}  // namespace tamberlyx
