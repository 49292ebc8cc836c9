#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "main/CommandOutput.h"
#include "state/ProgramTexts.h"
#include "storage/FileSystem.h"

namespace tamberlyx {

// What the program does once its command line has been read.
struct StartDecision {
  bool open_screens = false;  // the screens open, in the game folder now current
  int exit_status = 0;        // the status to end with when they do not
};

// Acts on the arguments that follow the program's name: prints the help or the
// version (in the platform's `texts`) to `out`, a refusal to `err`, runs a
// command (its data reaching a console through `console` where one is
// given, its glyphs in `glyphs`), or enters GAMEDIR (when given) and checks
// that the game folder holds a save folder.
StartDecision ReadCommandLine(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                              FileSystem& files, std::FILE* out, std::FILE* err, ConsoleWriter console = nullptr,
                              GlyphCharset glyphs = GlyphCharset::kLocale);

}  // namespace tamberlyx
