#pragma once

#include "console/Console.h"
#include "state/EditorState.h"

namespace tamberlyx {

// Prints the 23 attributes as letter, name and value in two columns on twelve
// lines from the cursor (A to L left, M to W right), ending the last line.
void ShowAttributeTable(const EditorState& state, Console& console);

}  // namespace tamberlyx
