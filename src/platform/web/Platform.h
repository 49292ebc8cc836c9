#pragma once

#include "platform/web/WebConsoleHost.h"
#include "platform/web/WebFileSystem.h"
#include "platform/web/WebStart.h"

namespace tamberlyx::platform {

// What main needs of a browser page: the page's screen, the game folder the
// player opened, and how a run starts and ends.
using Host = WebConsoleHost;
using Files = WebFileSystem;
using Start = WebStart;

// Readies the run for the screens; a page has no file size limit signal.
inline void PrepareForScreens() {}

// The exit status of a run that Ctrl+C ended, as a POSIX shell reports it.
inline int EndByStopSignal(int stop_signal) { return 128 + stop_signal; }

}  // namespace tamberlyx::platform
