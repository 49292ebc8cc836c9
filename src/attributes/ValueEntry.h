#pragma once

#include <functional>
#include <initializer_list>
#include <optional>

#include "console/Console.h"
#include "state/EditorState.h"

namespace tamberlyx {

// Draws a screen of the editor's kind: clear, the attribute table, an empty
// line, `heading`, a beep, `body`, then the attribute prompt.
void DrawAttributeScreen(const EditorState& state, Console& console, std::initializer_list<const char*> heading,
                         std::initializer_list<const char*> body);

// Waits for a letter A to W in either case, echoed in capitals with the line
// ended, and returns the attribute's index; nullopt when Esc was pressed
// instead, printing nothing. Other keys are ignored without output.
std::optional<int> ChooseAttribute(Console& console);

// Asks for a value with `print_prompt` and ReadNumber until it is 0 to 255 or
// the entry is aborted; returns the value, or nullopt after the abort message
// and a key press.
std::optional<int> ReadAttributeValue(Console& console, const std::function<void()>& print_prompt);

}  // namespace tamberlyx
