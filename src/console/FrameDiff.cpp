/*
 * Compares a row with the copy kept from its last drawing and narrows the redraw to one span,
 * unchanged cells between two changes included.
 */
#include "console/FrameDiff.h"

#include <algorithm>
#include <utility>

namespace tamberlyx {

ColumnSpan FrameDiff::TakeChanged(const Screen& screen, int row) {
  const auto& now = screen.RowCells(row);
  auto& before = drawn_[row - 1];
  const std::uint32_t bit = 1u << (row - 1);
  ColumnSpan span{0, Screen::kColumns};
  if ((known_ & bit) != 0) {
    if (now == before) return {};
    const auto first = std::mismatch(now.begin(), now.end(), before.begin()).first - now.begin();
    // A lone change in column 5 gives first 5 and same_at_end 74, hence {5, 6}.
    const auto same_at_end = std::mismatch(now.rbegin(), now.rend(), before.rbegin()).first - now.rbegin();
    span = {static_cast<int>(first), static_cast<int>(Screen::kColumns - same_at_end)};
  }
  before = now;
  known_ |= bit;
  return span;
}

}  // namespace tamberlyx
