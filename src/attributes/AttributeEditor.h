#pragma once

#include "console/Console.h"
#include "state/EditorState.h"

namespace tamberlyx {

// Lets the user change attribute values one at a time until Esc at the
// attribute prompt. ChangeFlag is 0 at the start and 1 after any accepted value.
void EditAttributes(EditorState& state, Console& console);

}  // namespace tamberlyx
