#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/CommandOutput.h"
#include "storage/FolderAnswer.h"
#include "storage/GameFolder.h"
#include "storage/GameSearch.h"
#include "storage/Storage.h"
#include "text/ProgramTexts.h"

namespace tamberlyx {

// What the program does once its command line has been read.
struct StartDecision {
  bool open_screens = false;  // the screens open: in the game folder now current, or in one of `found`
  int exit_status = 0;        // the status to end with when they do not
  GameSearch found;           // the game folders the search found, when it looked (none: the current folder)
};

// Looks for the game where this platform's stores and players install it;
// empty where the program never looks for it (the page, which is given a
// folder, and which then has none of the search in it).
using GameFinder = std::function<GameSearch(const Storage&)>;

// Why `folder` cannot be entered (`error`, -errno): one line, without the
// program's name and the line end.
std::string EnterRefusal(const std::string& folder, int error);

// The refusal when the program, started without a folder outside a game
// folder (`check`), found the game nowhere: the places `search` looked in,
// and the ways forward in the platform's `texts`. The current folder is
// not blamed: the player gave none.
std::string NoGameFoundRefusal(const GameFolderCheck& check, const GameSearch& search, const PlatformTexts& texts);

// Asks the player for the game's folder, where the screens would open in a
// folder that is not the game's: `refusal` says why the last folder was not
// (empty when none was refused yet), `start_folder` where to look first
// (empty: where the system likes). Returns the folder chosen, Cancel, or
// that nothing could ask here.
using GameFolderAsker = FolderAnswer (*)(const std::string& refusal, const std::string& start_folder);

// Acts on the arguments that follow the program's name: prints the help or the
// version (in the platform's `texts`) to `out`, a refusal to `err`, runs a
// command (its data reaching a console through `console` where one is
// given, its glyphs in `glyphs`), or enters GAMEDIR (when given) and checks
// that the game folder holds a save folder. Started for the screens without
// GAMEDIR outside a game folder that it cannot point to either, it looks for
// the game through `find_game` (when given) and leaves what it found to the screens;
// finding none, it asks through `ask_folder` (when given) until a game
// folder is chosen or none is, and then refuses the folder, or says that the
// choice was cancelled.
StartDecision ReadCommandLine(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                              const Storage& storage, std::FILE* out, std::FILE* err, ConsoleWriter console = nullptr,
                              GlyphCharset glyphs = GlyphCharset::kLocale, const GameFinder& find_game = nullptr,
                              GameFolderAsker ask_folder = nullptr);

}  // namespace tamberlyx
