// Lines written around the screens, wrapped at blanks to the window's width.
#include "console/WrappedLines.h"

#include <gtest/gtest.h>

namespace tamberlyx {
namespace {

// Text of 13 columns fits in 13 and breaks in 12. The break replaces the blanks it falls on, and
// what is carried over repeats the line's indentation. The apostrophe in game's does not open a
// quotation, while the quoted path with blanks moves down whole.
TEST(WrappedLinesTest, LinesBreakAtBlanksNeverInsideAWordOrAQuotedName) {
  struct Case {
    const char* label;
    std::string line;
    // Counted in characters, with 0 for no limit: the row of accented letters has 11 bytes but
    // only 7 columns.
    std::size_t width;
    std::string wrapped;
  };
  const Case cases[] = {
      {"fits", "one two three", 13, "one two three\n"},
      {"one column too many", "one two three", 12, "one two\nthree\n"},
      {"no width known", "one two three", 0, "one two three\n"},
      {"indented: the rest as indented", "  the libraries of Steam in ~/.steam/steam", 30,
       "  the libraries of Steam in\n  ~/.steam/steam\n"},
      {"a word wider than the width, alone and whole", "in /a/very/long/path/name here", 10,
       "in\n/a/very/long/path/name\nhere\n"},
      {"a quoted name with blanks stays whole", "the game's folder was '/srv/Old Disks/UW 1992'", 30,
       "the game's folder was\n'/srv/Old Disks/UW 1992'\n"},
      {"characters, not bytes", "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9", 7, "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9\n"},
      {"blanks between words are one", "a  b", 2, "a\nb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(WrapLine(c.line, c.width), c.wrapped);
  }
}

// A part without a line end is a prompt still being answered on its line: "Open it? [Y/N] " has 15
// columns, yet it is not broken at 9 and keeps its final blank.
TEST(WrappedLinesTest, EachWholeLineIsWrappedAndWhatFollowsTheLastStaysAsItIs) {
  EXPECT_EQ(WrapLines("one two three\nfour five\n", 9), "one two\nthree\nfour five\n");
  EXPECT_EQ(WrapLines("one two three\nOpen it? [Y/N] ", 9), "one two\nthree\nOpen it? [Y/N] ");
  EXPECT_EQ(WrapLines("\n\n", 9), "\n\n");
  EXPECT_EQ(WrapLines("", 9), "");
}

}  // namespace
}  // namespace tamberlyx
