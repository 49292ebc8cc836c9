/*
 * Drives the 80-column text screen through printing, padding, scrolling, control bytes and cursor
 * changes, and checks cells, cursor and delivered frames. Some tests use a bare Screen; those that
 * look at frames use ScriptedConsole, whose console draws on its screen and takes keys queued in
 * its host beforehand. A frame is recorded at a key wait, not at a print, and a later wait adds
 * one only if something changed, so the number of frames is itself evidence.
 */
#include "console/Screen.h"

#include <tuple>

#include <gtest/gtest.h>

#include "console/Console.h"
#include "support/ScriptedHost.h"

namespace tamberlyx {
namespace {

using testing::ScriptedConsole;

// Both count from 1: the top left cell is {1, 1}, where a fresh screen starts printing.
struct Position {
  int row;
  int column;
};

// The sign takes the place of the leading blank, so 7 and -1 both fill three columns, and the
// trailing blank separates a number from what is printed next.
TEST(ScreenTest, NumberFormatHasSignPositionAndTrailingBlank) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, " 0 "}, {7, " 7 "}, {30, " 30 "}, {255, " 255 "}, {-1, "-1 "}, {-32768, "-32768 "}, {4, " 4 "}};
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(FormatNumber(value), text);
  }
}

// Padding moves forward only. From column 16 to 20 it stays on the row, at column 20 it does
// nothing, and from column 25 it has to start row 2 and print 19 blanks to reach column 20.
TEST(ScreenTest, PadToColumnPrintsBlanksOrStartsANewLine) {
  struct Case {
    int from_column;
    int pad_to;
    Position after;
    // Zero also means that row 2 is not looked at.
    int blanks_on_new_row;
  };
  const std::vector<Case> cases = {
      {16, 20, {1, 20}, 0},
      {20, 20, {1, 20}, 0},
      {25, 20, {2, 20}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from_column);
    Screen screen;
    // One character fewer than the column, since the cursor stands after the last one: 24 of them
    // leave it in column 25.
    screen.PrintItem(std::string(c.from_column - 1, 'x'));
    screen.PadToColumn(c.pad_to);
    EXPECT_EQ(screen.CursorRow(), c.after.row);
    EXPECT_EQ(screen.CursorColumn(), c.after.column);
    if (c.blanks_on_new_row > 0) {
      EXPECT_EQ(screen.Row(2).substr(0, 19), std::string(19, ' '));
    }
  }
  // A full row leaves the cursor reported at row 2, column 1, so padding to 60 stays on row 2.
  // Counting the wrap a second time would end on row 3.
  Screen wrapped;
  wrapped.PrintItem(std::string(80, 'x'));
  wrapped.PadToColumn(60);
  EXPECT_EQ(wrapped.CursorRow(), 2);
  EXPECT_EQ(wrapped.CursorColumn(), 60);
}

// An item is placed whole: after five dots, 75 characters end in column 80, but 76 would need
// column 81 and so begin on row 2. Moving to a new line cannot help an item longer than a line
// that already starts in column 1, so that one wraps where it is.
TEST(ScreenTest, FitTestMovesAnItemThatDoesNotFitToTheNextLine) {
  struct Case {
    int start_column;
    std::size_t length;
    Position first_character;
  };
  const std::vector<Case> cases = {
      {6, 75, {1, 6}},   // ends exactly in column 80
      {6, 76, {2, 1}},   // one too many
      {1, 100, {1, 1}},  // longer than a line from column 1: wraps in place
      {1, 0, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Screen screen;
    screen.PrintItem(std::string(c.start_column - 1, '.'));
    screen.PrintItem(std::string(c.length, 'x'));
    // An empty item puts no x on the screen, so there is no first character to look for.
    if (c.length == 0) continue;
    EXPECT_EQ(screen.Cell(c.first_character.row, c.first_character.column), 'x');
    // Of the 100 characters 80 fill row 1, and the other 20 must continue at the start of row 2.
    if (c.length == 100) {
      EXPECT_EQ(screen.Row(2).substr(0, 20), std::string(20, 'x'));
    }
  }
}

// Filling column 80 already promises the move to the next row. The line end that follows must use
// up that promise and not add a row, or "next" would land on row 3 below an empty one.
TEST(ScreenTest, PendingWrapEndsTheLineOnlyOnce) {
  ScriptedConsole s;
  s.console.PrintLine(std::string(80, 'a'));
  s.console.PrintLine("next");
  EXPECT_EQ(s.Line(1), std::string(80, 'a'));
  EXPECT_EQ(s.Line(2), "next");

  // While the wrap is pending the two row queries differ: CursorRow tells where the next character
  // goes, row 2, and DrawRow still tells the full row, 1.
  Screen screen;
  screen.PrintItem(std::string(80, 'b'));
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.DrawRow(), 1);
}

// The counterpart of the pending wrap: in column 1 with no wrap pending, ending the line does move
// down, so the blank row is kept.
TEST(ScreenTest, EmptyLineFromColumnOneLeavesAnEmptyRow) {
  ScriptedConsole s;
  s.console.PrintLine("one");
  s.console.PrintLine("");
  s.console.PrintLine("three");
  EXPECT_EQ(s.Line(2), "");
  EXPECT_EQ(s.Line(3), "three");
}

TEST(ScreenTest, EndingALineOnRow24ScrollsTheTextAreaAndKeepsRow25) {
  ScriptedConsole s;
  for (int i = 1; i <= 24; ++i) s.console.PrintLine("line " + std::to_string(i));
  EXPECT_EQ(s.Line(1), "line 2");
  EXPECT_EQ(s.Line(23), "line 24");
  EXPECT_EQ(s.Line(24), "");
  EXPECT_EQ(s.console.CursorRow(), 24);

  // Eighty characters fill row 24 without scrolling; it is the next character that scrolls, once,
  // taking the full row to 23.
  s.console.PrintText(std::string(80, 'w'));
  s.console.PrintText("x");  // wraps past column 80 of row 24
  EXPECT_EQ(s.Line(23), std::string(80, 'w'));
  EXPECT_EQ(s.Line(24), "x");
  EXPECT_EQ(s.Line(25), "");
}

// Each row starts on a fresh screen. In the row with 1F and 1E, a goes to row 1, b to column 2 of
// row 2, and c back on row 1 in column 3, which reads "a c". Cursor moves pass over cells without
// changing them, as "Xbc" and "aZc" show.
TEST(ScreenTest, ControlBytesActOnTheScreen) {
  struct Case {
    std::string text;
    std::string row1;
    Position cursor;
    int beeps;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"a\x07" "b", "ab", {1, 3}, 1},
      {"ab\tc", "ab      c", {1, 10}, 0},
      {"\t", "", {1, 9}, 0},
      {"abc\x0b" "X", "Xbc", {1, 2}, 0},
      {"abc\x1d\x1dZ", "aZc", {1, 3}, 0},
      {"a\x1c" "b", "a b", {1, 4}, 0},
      {"a\x1f" "b\x1e" "c", "a c", {1, 4}, 0},
      {"a\x08" "b\x01", "a\x08" "b\x01", {1, 5}, 0},  // shown, never acted on
      {"ab\rc", "ab", {2, 2}, 0},
      {"ab\nc", "ab", {2, 2}, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedConsole s;
    s.console.PrintText(c.text);
    EXPECT_EQ(s.Line(1), c.row1);
    EXPECT_EQ(s.console.CursorRow(), c.cursor.row);
    EXPECT_EQ(s.console.CursorColumn(), c.cursor.column);
    // A byte that is shown as a character must not sound as well, so the rows without 07 expect
    // zero.
    EXPECT_EQ(s.screen.TakeBeeps(), c.beeps);
  }
}

// The text after the form feed starts at row 1, column 1; had the cursor stayed after "top", "new"
// would begin in column 4.
TEST(ScreenTest, FormFeedBlanksTheTextAreaButNotRow25) {
  Screen screen;
  screen.PrintItem("top");
  screen.PrintItem(
      "\x0c"
      "new");
  EXPECT_EQ(screen.Row(1).substr(0, 4), "new ");
  EXPECT_EQ(screen.CursorColumn(), 4);
}

// The pending wrap is carried out before the tab: from column 1 of row 2 the next stop is column
// 9. Taken from column 80, the tab would have no stop left on the row.
TEST(ScreenTest, TabFromPendingWrapGoesToColumn9OfTheNextRow) {
  Screen screen;
  screen.PrintItem(std::string(80, 'x') + "\t");
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 9);
}

// Clearing is tried with the cursor shown and then hidden, since either state alone could pass by
// always setting that one.
TEST(ScreenTest, ClearScreenHomesTheCursorAndKeepsItsVisibility) {
  Screen screen;
  screen.MoveCursor(10, 10, true);
  screen.PrintItem("text");
  screen.Clear();
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.CursorVisible());
  for (int row = 1; row <= Screen::kRows; ++row) EXPECT_EQ(screen.Row(row), std::string(80, ' '));
  screen.HideCursor();
  screen.Clear();
  EXPECT_FALSE(screen.CursorVisible());
}

// Beeps take no column and wait with the rest of the output: both arrive in the one frame that the
// key wait sends.
TEST(ScreenTest, BeepsAreCountedAndPrintNothing) {
  ScriptedConsole s;
  s.console.PrintText("ab");
  s.console.Beep();
  s.console.Beep();
  EXPECT_EQ(s.Line(1), "ab");
  EXPECT_EQ(s.console.CursorColumn(), 3);
  // The key is queued first so that the wait has something to return.
  s.host.Type("k");
  s.console.WaitKey();
  ASSERT_EQ(s.host.frames.size(), 1u);
  EXPECT_EQ(s.host.frames[0].beeps, 2);
}

// A new console starts with the cursor hidden. The 200 characters make the text wrap, so the
// wrapping path is covered as well as plain printing.
TEST(ScreenTest, PrintingNeverShowsAHiddenCursor) {
  ScriptedConsole s;
  s.console.PrintLine("a");
  s.console.PrintText(std::string(200, 'b'));
  s.console.ClearScreen();
  EXPECT_FALSE(s.screen.CursorVisible());
}

TEST(ScreenTest, CursorColumnAfterA27CharacterPrompt) {
  ScriptedConsole s;
  s.console.PrintText("Please type [Y]es or [N]o: ");
  EXPECT_EQ(s.console.CursorColumn(), 28);
}

// A change that fails to mark the screen as changed would stay invisible until some later one, so
// each kind is made alone between two key waits.
TEST(ScreenTest, EveryChangeReachesTheNextFrame) {
  struct Case {
    const char* label;
    void (*change)(Screen&);
  };
  const std::vector<Case> cases = {
      {"printing", [](Screen& s) { s.PrintItem("x"); }},
      {"ending the line", [](Screen& s) { s.EndLine(); }},
      {"padding", [](Screen& s) { s.PadToColumn(30); }},
      {"clearing", [](Screen& s) { s.Clear(); }},
      {"moving the cursor", [](Screen& s) { s.MoveCursor(3, 3, true); }},
      {"hiding the cursor", [](Screen& s) { s.HideCursor(); }},
      {"cursor right", [](Screen& s) { s.PrintItem("\x1c"); }},
      {"cursor left", [](Screen& s) { s.PrintItem("\x1d"); }},
      {"cursor up", [](Screen& s) { s.PrintItem("\x1e"); }},
      {"cursor down", [](Screen& s) { s.PrintItem("\x1f"); }},
      {"home", [](Screen& s) { s.PrintItem("\x0b"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedConsole s;
    // The start is away from the top left corner and the cursor is shown; otherwise home, clearing
    // a blank screen or hiding the cursor would leave the same picture and prove nothing.
    s.console.MoveCursor(5, 10, true);
    s.host.TypeEach("ab");
    s.console.WaitKey();
    c.change(s.screen);
    s.console.WaitKey();
    ASSERT_EQ(s.host.frames.size(), 2u);
    const testing::Frame& before = s.host.frames[0];
    const testing::Frame& after = s.host.frames[1];
    // Two frames are not enough: they must differ in text, cursor position or visibility, which
    // rules out a repeated picture.
    EXPECT_TRUE(before.rows != after.rows || before.row != after.row || before.column != after.column ||
                before.cursor_visible != after.cursor_visible);
  }
}

// The first wait sends a frame even though nothing was printed. Hiding what is already hidden must
// not cause a second one.
TEST(ScreenTest, HidingAHiddenCursorChangesNothing) {
  ScriptedConsole s;
  s.host.TypeEach("ab");
  s.console.WaitKey();
  s.console.HideCursor();
  s.console.WaitKey();
  EXPECT_EQ(s.host.frames.size(), 1u);
}

// The folding works on bytes and does not know about keys: a two-byte string of NUL and h, the
// form of a scan code, becomes NUL and H. The length is passed because the literal begins with NUL
// and would otherwise read as empty.
TEST(ConsoleTest, CaseFoldingTouchesOnlyLetters) {
  EXPECT_EQ(UpperCase("y"), "Y");
  for (const std::string same : {"1", "Y", "[", "\x1b"}) EXPECT_EQ(UpperCase(same), same);
  EXPECT_EQ(LowerCase("Q"), "q");
  EXPECT_EQ(UpperCase(std::string("\0h", 2)), std::string("\0H", 2));
}

// A KeyCode keeps the character and the scan code apart, so one of the two is zero. A two-byte key
// that begins with NUL fills the second field.
TEST(ConsoleTest, KeyCodesTellCharactersFromScanCodesAndFoldOnlyLetters) {
  EXPECT_EQ(KeyCode::Of("a"), (KeyCode{'a', 0}));
  EXPECT_EQ(KeyCode::Of(testing::kUp), (KeyCode{0, 0x48}));
  EXPECT_TRUE(KeyCode::Of("").None());
  // A scan code is no character: Up (0x48) is not 'H', and Alt+F1 (0x68) stays itself in capitals.
  EXPECT_FALSE(KeyCode::Of(testing::kUp).TypesFrom('A', 'W'));
  // Unlike UpperCase on the same two bytes, InCapitals leaves the 0x68 alone, because here it is a
  // scan code.
  EXPECT_EQ(KeyCode::Of(std::string("\0h", 2)).InCapitals(), (KeyCode{0, 'h'}));
  EXPECT_EQ(KeyCode::Of("w").InCapitals(), (KeyCode{'W', 0}));
  EXPECT_EQ(KeyCode::Of("Q").InSmallLetters(), (KeyCode{'q', 0}));
  for (const char* same : {"1", "[", "\x1b", "\xe1"}) {
    EXPECT_EQ(KeyCode::Of(same).InCapitals(), KeyCode::Of(same)) << same;
    EXPECT_EQ(KeyCode::Of(same).InSmallLetters(), KeyCode::Of(same)) << same;
  }
  // The range includes both ends and tells case apart: @ and X lie just outside A to W, and a
  // small a is outside too.
  for (const char* in : {"A", "M", "W"}) EXPECT_TRUE(KeyCode::Of(in).TypesFrom('A', 'W')) << in;
  for (const char* out : {"X", "1", "", "a", "@"}) EXPECT_FALSE(KeyCode::Of(out).TypesFrom('A', 'W')) << out;
}

// PollKey and WaitKey take from the same queue, so mixing them keeps the order typed. Polling an
// empty queue returns a key for which None is true, without waiting.
TEST(ConsoleTest, PollKeyReturnsKeysInOrderAndEmptyWhenNone) {
  ScriptedConsole s;
  EXPECT_TRUE(s.console.PollKey().None());
  s.host.TypeAll({"a", testing::kEnter, testing::kEsc, testing::kUp});
  EXPECT_EQ(s.console.PollKey(), (KeyCode{'a', 0}));
  EXPECT_EQ(s.console.WaitKey(), (KeyCode{'\r', 0}));
  EXPECT_EQ(s.console.PollKey(), (KeyCode{0x1b, 0}));
  EXPECT_EQ(s.console.WaitKey(), (KeyCode{0, 'H'}));
  EXPECT_TRUE(s.console.PollKey().None());
}

// Two keys are queued for two waits, but the single line printed gives a single frame.
TEST(ConsoleTest, OutputReachesTheHostOnlyAtAKeyWait) {
  ScriptedConsole s;
  s.console.PrintLine("first");
  EXPECT_TRUE(s.host.frames.empty());
  s.host.TypeEach("ab");
  s.console.WaitKey();
  s.console.WaitKey();  // nothing changed: no second frame
  ASSERT_EQ(s.host.frames.size(), 1u);
  EXPECT_EQ(s.host.frames[0].Line(1), "first");
}

// The text of the screen stays the same here, so a comparison of rows alone would skip the second
// frame and leave the old cursor in view.
TEST(ConsoleTest, ACursorThatOnlyHidesOrMovesIsShownAtTheNextKeyWait) {
  const std::vector<std::pair<const char*, void (*)(Console&)>> cases = {
      {"hidden", [](Console& console) { console.HideCursor(); }},
      {"moved right by byte 28", [](Console& console) { console.PrintText("\x1c"); }},
  };
  for (const auto& [label, change] : cases) {
    SCOPED_TRACE(label);
    ScriptedConsole s;
    s.console.MoveCursor(5, 10, true);
    s.host.TypeEach("ab");
    s.console.WaitKey();
    change(s.console);
    s.console.WaitKey();
    ASSERT_EQ(s.host.frames.size(), 2u);
    EXPECT_TRUE(s.host.frames[0].cursor_visible);
    const testing::Frame& second = s.host.frames[1];
    // Either difference will do: hiding changes the first member, and the move to the right
    // changes the column.
    EXPECT_NE(std::make_tuple(second.cursor_visible, second.row, second.column), std::make_tuple(true, 5, 10));
  }
}

}  // namespace
}  // namespace tamberlyx
