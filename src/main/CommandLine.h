#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "state/ProgramTexts.h"
#include "storage/FileSystem.h"

namespace tamberlyx {

// What the program does once its command line has been read.
struct StartDecision {
  bool run_editor = false;  // open the screens, in the game folder now current
  int exit_status = 0;      // the status to end with when not
};

// Acts on the arguments that follow the program's name: prints the help or the
// version (in the platform's `texts`) to `out`, a refusal to `err`, or enters
// GAMEDIR (when given) and checks that the game folder holds a save folder.
StartDecision ReadCommandLine(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                              FileSystem& files, std::FILE* out, std::FILE* err);

}  // namespace tamberlyx
