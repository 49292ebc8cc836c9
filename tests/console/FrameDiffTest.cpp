/*
 * Checks which columns of a row need drawing again. TakeChanged compares a screen row with what it
 * last saw of that row, returns one span and remembers the new content, so asking again gives an
 * empty span. Spans count columns from 0 and leave out their end, while the screen counts from 1.
 */
#include "console/FrameDiff.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tamberlyx {

// Declared outside the unnamed namespace, next to ColumnSpan, so that GoogleTest finds it by
// argument-dependent lookup.
void PrintTo(const ColumnSpan& span, std::ostream* out) { *out << "[" << span.first << ", " << span.last << ")"; }

namespace {

// Writes `text` on `row` from `column` (both from 1), as printing would.
void Put(Screen& screen, int row, int column, const std::string& text) {
  screen.MoveCursor(row, column, false);
  screen.PrintItem(text);
}

TEST(FrameDiffTest, OnlyTheChangedColumnsOfAChangedRowAreDrawn) {
  struct Case {
    const char* label;
    std::function<void(Screen&)> change;
    ColumnSpan row_3;
  };
  // One span runs from the first change to the last: columns 5 and 70 give {4, 70}. Writing Bxy
  // from column 2 leaves B as it was, so only columns 3 and 4 differ, which is {2, 4}.
  const std::vector<Case> cases = {
      {"nothing changed", [](Screen&) {}, {0, 0}},
      {"one cell in column 10", [](Screen& s) { Put(s, 3, 10, "x"); }, {9, 10}},
      {"columns 5 and 70", [](Screen& s) { Put(s, 3, 5, "x"), Put(s, 3, 70, "y"); }, {4, 70}},
      {"the first and the last column", [](Screen& s) { Put(s, 3, 1, "x"), Put(s, 3, 80, "y"); }, {0, 80}},
      {"a byte written over with itself", [](Screen& s) { Put(s, 3, 1, "A"); }, {0, 0}},
      {"a word over the middle", [](Screen& s) { Put(s, 3, 2, "Bxy"); }, {2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Screen screen;
    Put(screen, 3, 1, "ABCDE");
    FrameDiff diff;
    // A new FrameDiff has seen no row, so this pass returns each one whole and sets the base for
    // the change.
    for (int row = 1; row <= Screen::kRows; ++row) EXPECT_EQ(diff.TakeChanged(screen, row), (ColumnSpan{0, 80}));
    c.change(screen);
    EXPECT_EQ(diff.TakeChanged(screen, 3), c.row_3);
    EXPECT_TRUE(diff.TakeChanged(screen, 4).Empty());
    EXPECT_TRUE(diff.TakeChanged(screen, 3).Empty());
  }
}

TEST(FrameDiffTest, AfterForgettingEveryRowIsDrawnWhole) {
  Screen screen;
  FrameDiff diff;
  for (int row = 1; row <= Screen::kRows; ++row) diff.TakeChanged(screen, row);
  diff.Forget();
  for (int row = 1; row <= Screen::kRows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(diff.TakeChanged(screen, row), (ColumnSpan{0, 80}));
    EXPECT_TRUE(diff.TakeChanged(screen, row).Empty());
  }
}

}  // namespace
}  // namespace tamberlyx
