/*
 * Checks the notice for a window that is too small: how its text is worded and wrapped, the size
 * at which it is needed, and the keys that leave it.
 */
#include "console/SizeNotice.h"

#include <gtest/gtest.h>

namespace tamberlyx {
namespace {

TEST(SizeNoticeTest, TheNoticeSaysTheSizeNeededTheSizeNowAndHowToLeaveInAnyWindow) {
  // The wording shortens as the window shrinks. At 40 by 10 the long text still fits, in four
  // lines; at 20 by 3 a short form takes its place; at 8 by 3 the lines end after the present
  // size, and at 1 by 1 a single letter is left.
  const struct {
    int width;
    int height;
    std::vector<std::string> lines;
    // clang-format off
  } cases[] = {
      {79, 24,
       {"Tamberlyx needs a window of at least 80 columns and 24 rows; this one has 79",
        "columns and 24 rows. Make the window larger, or press Q to quit."}},
      {40, 10,
       {"Tamberlyx needs a window of at least 80", "columns and 24 rows; this one has 40",
        "columns and 10 rows. Make the window", "larger, or press Q to quit."}},
      {20, 3, {"Needs 80x24; now", "20x3. Q quits."}},
      {8, 3, {"Needs", "80x24;", "now 8x3."}},
      {1, 1, {"N"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(SizeNoticeLines(c.width, c.height), c.lines);
  }
}

TEST(SizeNoticeTest, EightyByTwentyFourIsTheLeastThatShowsTheScreens) {
  EXPECT_FALSE(WindowTooSmall(80, 24));
  EXPECT_FALSE(WindowTooSmall(132, 50));
  // Being one column or one row short is enough, whatever the other measure.
  EXPECT_TRUE(WindowTooSmall(79, 24));
  EXPECT_TRUE(WindowTooSmall(80, 23));
}

TEST(SizeNoticeTest, OnlyQAndEscLeaveTheNotice) {
  for (const KeyString& key : {KeyString("q"), KeyString("Q"), KeyString("\x1b")}) EXPECT_TRUE(EndsAtSizeNotice(key));
  for (const KeyString& key : {KeyString("y"), KeyString("1"), KeyString("\r"), ExtendedKey(16)}) {
    EXPECT_FALSE(EndsAtSizeNotice(key));
  }
}

}  // namespace
}  // namespace tamberlyx
