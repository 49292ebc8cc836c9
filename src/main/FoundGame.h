#pragma once

#include <string>

#include <vector>

#include "console/Console.h"
#include "main/SaveSummary.h"
#include "storage/FileSystem.h"
#include "storage/GameSearch.h"

namespace tamberlyx {

// Runs the screens: in the current folder when the command line searched
// for nothing; else in the game folder it found, or the one the user chose
// (ChooseGameFolder) when it found several, which is entered, shown as the
// window's title and remembered as the last game folder used. `after_exit`
// gets the line to print once the program has ended (the folder that was
// opened, or why it could not be), as soon as it is known, so that it
// survives an end by Ctrl+C; `saved` (where given) gets each position saved,
// as it is. Returns the exit status.
int RunScreens(Console& console, const Storage& storage, const GameSearch& found, std::string& after_exit,
               std::vector<SavedPosition>* saved = nullptr);

// The line printed once the program has ended that says which game
// folder, `folder`, it opened.
std::string FoundGameLine(const std::string& folder);

}  // namespace tamberlyx
