#pragma once

#include "console/Console.h"

namespace tamberlyx {

// ReadNumber's result when the field holds no digit at the end: Enter on an
// empty field, or Esc.
inline constexpr int kNoNumberEntered = -1;

// Reads up to three digits at the cursor: Backspace takes one back, Enter
// confirms, Esc abandons. Returns 0 to 999, or kNoNumberEntered. Ends the
// line and leaves the cursor hidden.
int ReadNumber(Console& console);

}  // namespace tamberlyx
