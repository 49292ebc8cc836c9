#pragma once

#include <vector>

#include "console/Console.h"
#include "main/SaveSummary.h"
#include "storage/Storage.h"

namespace tamberlyx {

// The whole program: the about screen, then the cycle of position menu,
// attention screen, editor and save question until the user quits. Returns
// the exit status, 0 after the farewell and after Esc in the calibration.
// Each save that succeeds is noted in `saved` (where given) as it happens.
int RunEditor(Console& console, const Storage& storage, std::vector<SavedPosition>* saved = nullptr);

}  // namespace tamberlyx
