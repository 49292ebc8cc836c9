/*
 * Lays out the attributes in two columns, once onto the console and once as strings. Both versions
 * pair index `row` on the left with `row + 12` on the right and use the same column constants, so
 * a layout change must be made in both loops. The console version takes names from the state, the
 * text version from the fixed name table.
 */
#include "attributes/AttributeTable.h"

#include <array>
#include <utility>

#include "text/ByteString.h"

namespace tamberlyx {

namespace {

constexpr int kTableLines = 12;
// The columns the table's parts begin in, counted from 1 as the screen counts them.
constexpr int kLeftValueColumn = 20;
constexpr int kRightLabelColumn = 40;
constexpr int kRightValueColumn = 60;

void PrintLabel(const EditorState& state, Console& console, int index) {
  console.PrintText(OneByte('A' + index));
  console.PrintText(". ");
  console.PrintText(state.AttributeNames[index]);
}

}  // namespace

void ShowAttributeTable(const EditorState& state, Console& console) {
  for (int row = 0; row < kTableLines; ++row) {
    PrintLabel(state, console, row);
    console.PadToColumn(kLeftValueColumn);
    console.PrintNumber(state.AttributeValues[row], false);
    const int right = row + kTableLines;
    // With 23 attributes, row 0 pairs A with M (index 12), while row 11 would need index 23, so L
    // stands alone.
    if (right < kAttributeCount) {
      console.PadToColumn(kRightLabelColumn);
      PrintLabel(state, console, right);
      console.PadToColumn(kRightValueColumn);
      console.PrintNumber(state.AttributeValues[right], true);
    } else {
      // The right-hand number ends the line in the other branch; a row without one must end it
      // here.
      console.PrintLine("");
    }
  }
}

namespace {

// `line` padded with blanks so that what follows begins in column `column`.
void PadTo(std::string& line, int column) { line.resize(static_cast<std::size_t>(column - 1), ' '); }

std::string Label(int index) {
  return std::string(1, static_cast<char>('A' + index)) + ". " + std::string(AttributeNameTable[index]);
}

}  // namespace

std::vector<std::string> AttributeTableLines(const AttributeValueList& values) {
  std::vector<std::string> lines;
  for (int row = 0; row < kTableLines; ++row) {
    std::string line = Label(row);
    // Column 20 means 19 characters come first. Since resize also shortens, a label must fit
    // within them.
    PadTo(line, kLeftValueColumn);
    line += FormatNumber(values[row]);
    const int right = row + kTableLines;
    if (right < kAttributeCount) {
      PadTo(line, kRightLabelColumn);
      line += Label(right);
      PadTo(line, kRightValueColumn);
      line += FormatNumber(values[right]);
    }
    // FormatNumber leaves a blank after the digits, which is cut here.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tamberlyx
