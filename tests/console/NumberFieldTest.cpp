/*
 * Checks ReadNumber, which takes up to three digits from the keyboard and shows them after
 * whatever is already on the line. Keys are queued on the host before the call, since ReadNumber
 * takes them until Enter or Esc. The tests then look at the result, the line left on the screen
 * and the frames the host got while the field waited.
 */
#include "console/NumberField.h"

#include <gtest/gtest.h>

#include "support/ScriptedHost.h"

namespace tamberlyx {
namespace {

using testing::kBackspace;
using testing::kEnter;
using testing::kEsc;
using testing::kF1;
using testing::kUp;
using testing::ScriptedConsole;

constexpr const char* kPrompt = "Enter a new value for Strength [ 30 ]: ";  // 39 columns

struct Case {
  const char* label;
  std::vector<KeyString> keys;
  // -1 means no number, from Esc or from Enter on an empty field, so a typed 0 stays distinct from
  // it.
  int result;
  std::string line;  // the prompt line afterwards, without the prompt
};

TEST(NumberFieldTest, ResultsAndWhatTheLineShows) {
  const std::vector<Case> cases = {
      {"fourth digit ignored", {"1", "2", "3", "4", kEnter}, 123, "123"},
      {"leading zeros", {"0", "0", "7", kEnter}, 7, "007"},
      {"largest", {"9", "9", "9", kEnter}, 999, "999"},
      {"zero is a number", {"0", kEnter}, 0, "0"},
      {"nothing typed", {kEnter}, -1, ""},
      {"backspace on empty", {kBackspace, "5", kEnter}, 5, "5"},
      {"backspace", {"4", "2", kBackspace, kEnter}, 4, "4"},
      {"all taken back", {"4", "2", kBackspace, kBackspace, kEnter}, -1, ""},
      {"escape", {"2", "5", kEsc}, -1, "ESC"},
      {"other keys", {"a", " ", "-", "+", ".", kUp, kF1, "\t", "6", kEnter}, 6, "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedConsole s;
    s.console.PrintText(kPrompt);
    s.host.TypeAll(c.keys);
    EXPECT_EQ(ReadNumber(s.console), c.result);
    std::string expected = std::string(kPrompt) + c.line;
    // Line gives a row without its trailing blanks, so the blank that ends the prompt has to go
    // when nothing follows it.
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(s.Line(1), expected);
    // Enter and Esc both end the line, which leaves the cursor at the start of row 2.
    EXPECT_EQ(s.console.CursorRow(), 2);
    EXPECT_EQ(s.console.CursorColumn(), 1);
    EXPECT_FALSE(s.screen.CursorVisible());
  }
}

TEST(NumberFieldTest, CursorIsShownAfterTheDigitsOnlyWhileWaiting) {
  ScriptedConsole s;
  s.console.PrintText(std::string(44, '.'));
  s.host.TypeAll({"4", "2", kBackspace, kEnter});
  ReadNumber(s.console);
  const auto& frames = s.host.frames;
  ASSERT_EQ(frames.size(), 4u);
  // The 44 dots put the field in column 45. Each of the four key waits sends one frame, showing
  // the effect of the keys before it: "4" moves the cursor to 46, "2" to 47, and backspace brings
  // it back to 46.
  const std::vector<std::pair<int, std::string>> expected = {{45, ""}, {46, "4"}, {47, "42"}, {46, "4"}};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(frames[i].cursor_visible);
    EXPECT_EQ(frames[i].row, 1);
    EXPECT_EQ(frames[i].column, expected[i].first);
    EXPECT_EQ(frames[i].Line(1), std::string(44, '.') + expected[i].second);
  }
}

TEST(NumberFieldTest, NeverWritesLeftOfTheField) {
  ScriptedConsole s;
  s.console.PrintText("abc");
  // The second backspace finds the field empty and must leave "abc" alone.
  s.host.TypeAll({"1", kBackspace, kBackspace, kUp, kEsc});
  ReadNumber(s.console);
  EXPECT_EQ(s.Line(1), "abcESC");
}

}  // namespace
}  // namespace tamberlyx
