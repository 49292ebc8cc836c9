#pragma once

#include <array>
#include <cstdint>

#include "console/Screen.h"

namespace tamberlyx {

// Columns of one row, 0-based, from `first` up to but not including `last`;
// {0, 0} when there are none.
struct ColumnSpan {
  int first = 0;
  int last = 0;

  bool Empty() const { return first == last; }
  bool operator==(const ColumnSpan&) const = default;
};

// Remembers the rows a host drew last, so that the next frame draws only
// what differs. Knows no host library: any host can draw the spans it gives.
class FrameDiff {
 public:
  // The columns of `row` (1 to 25) of `screen` that differ from the row drawn
  // last, from the first that differs to the last; the whole row when
  // nothing is known of the terminal. Records the row as drawn.
  ColumnSpan TakeChanged(const Screen& screen, int row);

  // Forgets what was drawn (after a resize, a notice or a clear), so that
  // every row is drawn whole again.
  void Forget() { known_ = 0; }

 private:
  std::array<std::array<std::uint8_t, Screen::kColumns>, Screen::kRows> drawn_{};
  std::uint32_t known_ = 0;  // a bit for each row drawn since the last Forget
};

}  // namespace tamberlyx
