#pragma once

#include <string>
#include <vector>

#include "storage/SaveProcedure.h"

namespace tamberlyx {

// The lines that tell the user how a save that did not succeed went: the
// failure line, what is on disk now and the cause; or the changed-on-disk
// notice and what to do. None for a save that succeeded.
std::vector<std::string> SaveNoticeLines(const SaveResult& result);

// How a notice names another program: "dosbox (process 4242)", its name
// alone where the system gives no number.
std::string ProgramText(const ProcessUsing& user);

// The notice the position menu shows while another program uses the game's
// folder, naming the first of `users`; "" for none. One line, to be wrapped.
std::string RunningGameNotice(const std::vector<ProcessUsing>& users);

}  // namespace tamberlyx
