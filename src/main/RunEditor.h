#pragma once

#include "console/Console.h"
#include "storage/Storage.h"

namespace tamberlyx {

// The whole program: the about screen, then the cycle of position menu,
// attention screen, editor and save question until the user quits. Returns
// the exit status, 0 after the farewell and after Esc in the calibration.
int RunEditor(Console& console, const Storage& storage);

}  // namespace tamberlyx
