#pragma once

#include "text/ProgramTexts.h"

namespace tamberlyx {

// The command line's texts on Windows: the two files of the zip beside the
// program, and the command interpreter's double quotes.
inline constexpr PlatformTexts kWindowsTexts = {
    .example_folder = "\"C:\\GOG Games\\UnderWorld\"",
    .more_options = "  /?             the same as --help\n",
    .documents =
        "The keys, the files and what to do when something fails are described in\n"
        "README.txt, beside tamberlyx.exe.\n",
    .licence = "LICENSE.txt, beside tamberlyx.exe",
    .ways_forward =
        "Give the game's folder (tamberlyx \"C:\\GOG Games\\UnderWorld\"), drop the game's\n"
        "folder on tamberlyx.exe, or copy tamberlyx.exe into the game's folder and\n"
        "start it there.\n",
    .slash_question_helps = true,
    .double_quotes_only = true,
    .window_name = "console",
    .here = ".\\",
};

}  // namespace tamberlyx
