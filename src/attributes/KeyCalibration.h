#pragma once

#include "console/Console.h"
#include "state/EditorState.h"

namespace tamberlyx {

// Asks for one attribute whose true value the user knows and calibrates
// KeySeed from it (ChangeFlag becomes 1). Returns false when the user pressed
// Esc at the attribute prompt instead: the program is to end at once.
bool AskForKnownValue(EditorState& state, Console& console);

}  // namespace tamberlyx
