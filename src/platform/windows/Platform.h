#pragma once

#include "platform/windows/WindowsConsoleHost.h"
#include "platform/windows/WindowsConsoleStop.h"
#include "platform/windows/WindowsFileSystem.h"
#include "platform/windows/WindowsStart.h"
#include "state/ProgramTexts.h"

namespace tamberlyx::platform {

// What main needs of Windows: the console host, the file system, and how the
// process starts and ends.
using Host = WindowsConsoleHost;
using Files = WindowsFileSystem;
using Start = WindowsStart;

// The command line's texts: the two files of the zip beside the program, and
// the command interpreter's double quotes.
inline constexpr PlatformTexts kTexts = {
    .example_folder = "\"C:\\GOG Games\\UnderWorld\"",
    .more_options = "  /?             the same as --help\n",
    .documents = "The keys, the files and what to do when something fails are described in\n"
                 "README.txt, beside tamberlyx.exe.\n",
    .licence = "LICENSE.txt, beside tamberlyx.exe",
    .slash_question_helps = true,
    .double_quotes_only = true,
};

// Readies the process for the screens; Windows has no file size limit signal.
inline void PrepareForScreens() {}

// The exit status of a program that Ctrl+C, Ctrl+Break or closing the
// console ended, as Windows gives it.
inline int EndByStopSignal(int /*stop_signal*/) { return kStoppedExitStatus; }

}  // namespace tamberlyx::platform
