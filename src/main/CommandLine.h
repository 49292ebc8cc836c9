#pragma once

#include <cstdio>
#include <optional>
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

// Asks the player for the game's folder, where the screens would open in a
// folder that is not the game's: `refusal` says why the last folder chosen
// was not (empty at first), `start_folder` where to look first (empty: where
// the system likes). Returns the folder chosen, or nullopt when the player
// chose none (the refusal then stands).
using GameFolderAsker = std::optional<std::string> (*)(const std::string& refusal, const std::string& start_folder);

// Acts on the arguments that follow the program's name: prints the help or the
// version (in the platform's `texts`) to `out`, a refusal to `err`, runs a
// command (its data reaching a console through `console` where one is
// given, its glyphs in `glyphs`), or enters GAMEDIR (when given) and checks
// that the game folder holds a save folder. Started for the screens with no
// GAMEDIR outside a game folder, it asks through `ask_folder` (where given)
// until a game folder is chosen or none is, and refuses the folder then.
StartDecision ReadCommandLine(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                              FileSystem& files, std::FILE* out, std::FILE* err, ConsoleWriter console = nullptr,
                              GlyphCharset glyphs = GlyphCharset::kLocale, GameFolderAsker ask_folder = nullptr);

}  // namespace tamberlyx
