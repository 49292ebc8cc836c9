/*
 * Pairs attribute `row` on the left with `row` + 12 on the right; the left cell leaves its line
 * open so that the right one can follow.
 */
#include "attributes/AttributeTable.h"

#include <array>

#include "console/ByteString.h"

namespace tamberlyx {

namespace {

constexpr int kTableLines = 12;

void PrintLabel(const EditorState& state, Console& console, int index) {
  console.PrintText(OneByte('A' + index));
  console.PrintText(". ");
  console.PrintText(state.AttributeNames[index]);
}

}  // namespace

void ShowAttributeTable(const EditorState& state, Console& console) {
  for (int row = 0; row < kTableLines; ++row) {
    PrintLabel(state, console, row);
    console.PadToColumn(20);
    console.PrintNumber(state.AttributeValues[row], false);
    const int right = row + kTableLines;
    // Row 11 would need index 23, one past the last attribute, so its line is ended without a
    // right cell.
    if (right < kAttributeCount) {
      console.PadToColumn(40);
      PrintLabel(state, console, right);
      console.PadToColumn(60);
      console.PrintNumber(state.AttributeValues[right], true);
    } else {
      console.PrintLine("");
    }
  }
}

}  // namespace tamberlyx
