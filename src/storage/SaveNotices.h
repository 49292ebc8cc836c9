#pragma once

#include <string>
#include <vector>

#include "storage/SaveProcedure.h"

namespace tamberlyx {

// The lines that tell the user how a save that did not succeed went: the
// failure line, what is on disk now and the cause; or the changed-on-disk
// notice and what to do. None for a save that succeeded.
std::vector<std::string> SaveNoticeLines(const SaveResult& result);

}  // namespace tamberlyx
