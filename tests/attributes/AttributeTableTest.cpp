/*
 * Checks the attribute table in both its forms, drawn on a scripted console and returned as lines
 * of text. StateWith builds the editor state each drawing starts from, and the tests compare
 * screen rows, exact columns and the cursor's final place. The last test holds the text form to
 * the drawn one, so the two can't drift apart.
 */
#include "attributes/AttributeTable.h"

#include <gtest/gtest.h>

#include "attributes/AttributeCodec.h"
#include "support/ScriptedHost.h"

namespace tamberlyx {
namespace {

using testing::ScriptedConsole;

// Fills in only the names and values, leaving the rest of the state at its defaults.
EditorState StateWith(const std::array<std::int16_t, kAttributeCount>& values) {
  EditorState state;
  for (int i = 0; i < kAttributeCount; ++i) state.AttributeNames[i] = ByteString(AttributeNameTable[i]);
  state.AttributeValues = values;
  return state;
}

TEST(AttributeTableTest, PrintsTwoColumnsOnTwelveLines) {
  const EditorState state =
      StateWith({30, 22, 18, 12, 9, 6, 15, 3, 4, 2, 20, 7, 11, 0, 5, 1, 8, 2, 3, 10, 4, 6, 255});
  ScriptedConsole s;
  ShowAttributeTable(state, s.console);
  const std::vector<std::string> expected = {
      "A. Strength         30                 M. Casting           11",
      "B. Dexterity        22                 N. Traps             0",
      "C. Intelligence     18                 O. Search            5",
      "D. Attack           12                 P. Tracking          1",
      "E. Defense          9                  Q. Sneak             8",
      "F. Unarmed          6                  R. Repair            2",
      "G. Sword            15                 S. Charm             3",
      "H. Axe              3                  T. Picklock          10",
      "I. Mace             4                  U. Acrobat           4",
      "J. Missile          2                  V. Appraise          6",
      "K. Mana             20                 W. Swimming          255",
      "L. Lore             7",
  };
  for (int line = 1; line <= 12; ++line) EXPECT_EQ(s.Line(line), expected[line - 1]) << line;
  // The table ends its last line, leaving the cursor at the start of the next.
  EXPECT_EQ(s.console.CursorRow(), 13);
  EXPECT_EQ(s.console.CursorColumn(), 1);
}

TEST(AttributeTableTest, ExtremeValuesKeepTheirColumns) {
  std::array<std::int16_t, kAttributeCount> values{};
  values.fill(255);
  values[2] = 0;
  values[14] = 0;
  ScriptedConsole s;
  ShowAttributeTable(StateWith(values), s.console);
  const std::string widest = s.screen.Row(1);
  // A value takes a blank before and after it; offsets 19 and 59 are where those leading blanks
  // stand in the two columns.
  EXPECT_EQ(widest.substr(19, 5), " 255 ");
  EXPECT_EQ(widest.substr(59, 5), " 255 ");
  const std::string zeros = s.screen.Row(3);
  EXPECT_EQ(zeros.substr(0, 19), "C. Intelligence    ");
  EXPECT_EQ(zeros.substr(19, 3), " 0 ");
  EXPECT_EQ(zeros.substr(59, 3), " 0 ");
  // Line 12 ends right after its value, and the table never clears or
  // places: twice in a row gives two copies, the first scrolled up by one.
  EXPECT_EQ(s.screen.Row(12).substr(19), " 255" + std::string(57, ' '));
  ScriptedConsole again;
  ShowAttributeTable(StateWith(values), again.console);
  // The second copy fills rows 13 to 24, and ending its last line scrolls the screen once. The
  // first copy's L line therefore moves from 12 to 11, and the second copy stands on 12 to 23.
  ShowAttributeTable(StateWith(values), again.console);
  EXPECT_EQ(again.Line(11), "L. Lore             255");
  EXPECT_EQ(again.Line(12), s.Line(1));
  EXPECT_EQ(again.Line(23), "L. Lore             255");
  EXPECT_EQ(again.console.CursorRow(), 24);
}

// The commands' table is the screen's, line for line, without being drawn.
TEST(AttributeTableTest, TheLinesAsTextAreTheLinesTheScreenShows) {
  // Mixed values, the widest ones with zeros in both columns, and all zeros.
  const std::vector<std::array<std::int16_t, kAttributeCount>> tables = {
      {30, 22, 18, 12, 9, 6, 15, 3, 4, 2, 20, 7, 11, 0, 5, 1, 8, 2, 3, 10, 4, 6, 255},
      {255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255},
      {},
  };
  for (const auto& values : tables) {
    ScriptedConsole s;
    ShowAttributeTable(StateWith(values), s.console);
    AttributeValueList list{};
    for (int i = 0; i < kAttributeCount; ++i) list[i] = values[i];
    const std::vector<std::string> lines = AttributeTableLines(list);
    // Stops the test here on a wrong count, since the loop below indexes twelve lines.
    ASSERT_EQ(lines.size(), 12u);
    for (int line = 1; line <= 12; ++line) EXPECT_EQ(lines[line - 1], s.Line(line)) << line;
  }
}

}  // namespace
}  // namespace tamberlyx
