#pragma once

#include "console/Console.h"

namespace tamberlyx {

// Reads up to three digits at the cursor: Backspace takes one back, Enter
// confirms, Esc abandons. Returns 0 to 999, or -1 when nothing was entered.
// Ends the line and leaves the cursor hidden.
int ReadNumber(Console& console);

}  // namespace tamberlyx
