/*
 * Drives a window host that logs its drawing as text, to check when HostCore draws, shows the size
 * notice, passes keys on and ends the session. An entry such as 3:9-10 is a row counted from 1 and
 * a span of columns counted from 0, without its end; words such as frame, notice and blank mark
 * the other steps. Present hands over a screen, ReadKey takes the typed keys, and ConsoleClosed
 * ends the session.
 */
#include "console/HostCore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/Cp437.h"
#include "console/SizeNotice.h"
#include "support/ScriptedHost.h"

namespace tamberlyx {
namespace {

using testing::ScriptedWindowHost;

// Writes `text` on `row` from `column` (both from 1), as printing would.
void Put(Screen& screen, int row, int column, const std::string& text) {
  screen.MoveCursor(row, column, false);
  screen.PrintItem(text);
}

// "1:0-80" ... for each of rows `first` to `last` drawn whole.
std::vector<std::string> WholeRows(int first, int last) {
  std::vector<std::string> rows;
  for (int row = first; row <= last; ++row) rows.push_back(std::to_string(row) + ":0-80");
  return rows;
}

std::vector<std::string> Then(std::vector<std::string> drawn, const std::vector<std::string>& more) {
  drawn.insert(drawn.end(), more.begin(), more.end());
  return drawn;
}

TEST(HostCoreTest, AFrameDrawsOnlyTheRowsThatChangedAndRow25WhereTheWindowHasIt) {
  struct Case {
    const char* label;
    int rows;  // of the window, 80 columns wide
    std::function<void(Screen&)> change;
    std::vector<std::string> second_frame;
  };
  const std::vector<Case> cases = {
      {"nothing changed", 24, [](Screen&) {}, {"frame"}},
      {"one cell of row 3", 24, [](Screen& s) { Put(s, 3, 10, "x"); }, {"3:9-10", "frame"}},
      {"rows 2 and 24",
       24,
       [](Screen& s) { Put(s, 2, 1, "ab"), Put(s, 24, 79, "z"); },
       {"2:0-2", "24:78-79", "frame"}},
      {"a clear after text", 25, [](Screen& s) { s.Clear(); }, {"1:0-5", "frame"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedWindowHost host(80, c.rows);
    Screen screen;
    Put(screen, 1, 1, "Hello");
    host.Present(screen, 0);
    // Nothing has been drawn before, so each row the window has is drawn whole; row 25 is left out
    // in a window of 24 rows.
    EXPECT_EQ(host.drawn, Then(WholeRows(1, c.rows), {"frame"}));
    host.drawn.clear();
    c.change(screen);
    host.Present(screen, 2);
    // After the clear only row 1 differs, in the five cells that held Hello, which gives 1:0-5.
    EXPECT_EQ(host.drawn, c.second_frame);
    EXPECT_EQ(host.beeps, 2);
  }
}

TEST(HostCoreTest, BelowEightyByTwentyFourTheNoticeShowsAndTakesOnlyQAndEsc) {
  for (const KeyString& quit : {KeyString("q"), KeyString("Q"), OneByte(kEscape)}) {
    SCOPED_TRACE(quit);
    ScriptedWindowHost host(79, 24);
    Screen screen;
    Put(screen, 1, 1, "Please type [Y]es or [N]o:");
    host.Present(screen, 0);
    EXPECT_EQ(host.drawn, std::vector<std::string>{"notice"});
    EXPECT_EQ(host.notice, SizeNoticeLines(79, 24));
    // Keys that would act on the screen behind the notice are dropped.
    for (const KeyString& key : {KeyString("y"), KeyString("\r"), ExtendedKey(16)}) host.Type(key);
    EXPECT_EQ(host.ReadKey(false), std::nullopt);
    host.Type("y");
    host.Type(quit);
    try {
      host.ReadKey(true);
      ADD_FAILURE() << "the key did not end the session";
    } catch (const ConsoleClosed& closed) {
      EXPECT_EQ(closed.signal, 0);
      EXPECT_EQ(closed.status, 0);
    }
  }
}

TEST(HostCoreTest, AWindowGrownPastTheNoticeIsBlankedAndDrawnWholeAndTakesKeysAgain) {
  ScriptedWindowHost host(80, 10);
  Screen screen;
  Put(screen, 1, 1, "Please type [Y]es or [N]o:");
  host.Present(screen, 0);
  host.Type("n");
  // Reads while the notice is still up, so that n is dropped and cannot answer the prompt once the
  // window has grown.
  EXPECT_EQ(host.ReadKey(false), std::nullopt);
  host.Resize(80, 25);
  host.Type("y");
  EXPECT_EQ(host.ReadKey(false), KeyString("y"));
  // The screen comes back without a second Present, so the host has to keep the last one it was
  // given; the window is blanked before the rows are drawn.
  EXPECT_EQ(host.drawn, Then({"notice", "blank"}, Then(WholeRows(1, 25), {"frame"})));
  EXPECT_EQ(host.ReadKey(false), std::nullopt);
}

TEST(HostCoreTest, AStopEndsTheSessionBeforeTheKeysTypedAhead) {
  ScriptedWindowHost host(80, 24);
  host.Type("y");
  host.Type("n");
  EXPECT_EQ(host.ReadKey(true), KeyString("y"));
  host.Stop();
  try {
    // The n typed ahead is still waiting, but the stop goes first.
    host.ReadKey(true);
    ADD_FAILURE() << "the stop did not end the session";
  } catch (const ConsoleClosed& closed) {
    EXPECT_EQ(closed.signal, 2);
  }
}

TEST(HostCoreTest, CloseGivesTheSystemBackOnceAndThenShowsTheLastScreen) {
  ScriptedWindowHost host(80, 24);
  Screen last;
  Put(last, 2, 1, "Goodbye");
  host.Close(last);
  // The second call must do nothing: otherwise its empty screen would replace the one shown after
  // exit.
  host.Close(Screen());
  EXPECT_EQ(host.drawn, (std::vector<std::string>{"given back", "after exit"}));
  EXPECT_EQ(host.after_exit.Row(2), last.Row(2));
}

TEST(HostCoreTest, TheLastRowsTextLeavesOutTrailingBlanksAndTheEmptyRowsBelow) {
  Screen last;
  Put(last, 1, 1, "A\x01 B  ");
  Put(last, 3, 78, "end");
  auto glyph = [](std::uint8_t byte) { return static_cast<wchar_t>(Cp437Glyph(byte)); };
  // Byte 0x01 shows as U+263A. Row 2 is empty but keeps its line break because row 3 has text, and
  // the 77 blanks before end stay because they are not trailing.
  EXPECT_EQ(LastRowsText(last, glyph, L"\r\n"), L"A\u263A B\r\n\r\n" + std::wstring(77, L' ') + L"end\r\n");
  EXPECT_EQ(LastRowsText(Screen(), glyph, L"\n"), L"");
}

}  // namespace
}  // namespace tamberlyx
