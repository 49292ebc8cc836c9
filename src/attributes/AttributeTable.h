#pragma once

#include <string>
#include <vector>

#include "attributes/AttributeCodec.h"
#include "console/Console.h"
#include "state/EditorState.h"

namespace tamberlyx {

// Prints the 23 attributes as letter, name and value in two columns on twelve
// lines from the cursor (A to L left, M to W right), ending the last line.
void ShowAttributeTable(const EditorState& state, Console& console);

// The same twelve lines as text, from the names of the attribute name table
// and `values`, each as the screen shows it without the blanks at its end.
std::vector<std::string> AttributeTableLines(const AttributeValueList& values);

}  // namespace tamberlyx
