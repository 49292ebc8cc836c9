/*
 * Turns numbers into temporary file names and compares each with a table, then checks that the
 * matching recognizer accepts every name so made, in either letter case.
 */
#include "storage/ShortLivedFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tamberlyx {
namespace {

TEST(ShortLivedFiles, NamesAreDrawnFromTheNumberInEightThreeForm) {
  struct Case {
    const char* label;
    std::uint64_t random;
    bool upper;
    const char* name;
  };
  // The five characters are base-36 digits, lowest first: 36 is 0 + 1 * 36, hence "01000". Higher
  // digits are dropped, so 36^5 gives the same name as 0.
  const Case cases[] = {
      {"zero", 0, false, "tlx00000.tmp"},
      {"one, the first character", 1, false, "tlx10000.tmp"},
      {"36, the second character", 36, false, "tlx01000.tmp"},
      {"the last of five characters", 36ULL * 36 * 36 * 36 * 36 - 1, false, "tlxzzzzz.tmp"},
      {"past five characters, the rest is left out", 36ULL * 36 * 36 * 36 * 36, false, "tlx00000.tmp"},
      {"upper case", 35, true, "TLXZ0000.TMP"},
      {"the largest number", UINT64_MAX, false, "tlxfsgs4.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = NewShortLivedName(c.random, c.upper);
    EXPECT_EQ(name, c.name);
    EXPECT_TRUE(IsShortLivedName(name));
  }
}

}  // namespace
}  // namespace tamberlyx
