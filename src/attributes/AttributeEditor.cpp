/*
 * Runs the editing loop: each pass redraws the table from the current state, takes a letter, then
 * takes a number for that attribute. A stored value therefore appears in the table on the next
 * pass, and Esc at the letter prompt is the way out.
 */
#include "attributes/AttributeEditor.h"

#include <array>
#include <cstdint>
#include <optional>

#include "attributes/ValueEntry.h"
#include "text/ByteString.h"

namespace tamberlyx {

void EditAttributes(EditorState& state, Console& console) {
  state.ChangeFlag = 0;
  for (;;) {
    DrawAttributeScreen(state, console, {"Edit Attribute", "--------------"},
                        {"Select an attribute to adjust by typing its letter from the list.",
                         "When entering values, remember that the game's 'natural' maximum",
                         "for each skill is 30.  Overly exceeding this value may cause wrap-", "around problems."});
    const std::optional<int> index = ChooseAttribute(console);
    if (!index) return;
    const std::optional<int> value = ReadAttributeValue(console, [&] {
      console.PrintText("Enter a new value for ");
      console.PrintText(state.AttributeNames[*index]);
      console.PrintText(" [");
      console.PrintNumber(state.AttributeValues[*index], false);
      console.PrintText("]: ");
    });
    // An aborted entry leaves the value, ChangeFlag and the host's unsaved mark as they were. An
    // accepted one is at most 255, so the 16-bit cast loses nothing.
    if (value) {
      state.AttributeValues[*index] = static_cast<std::int16_t>(*value);
      state.ChangeFlag = 1;
      console.HoldUnsavedEdit(true);
    }
  }
}

}  // namespace tamberlyx
