#pragma once

#include <string>

#include "storage/FolderAnswer.h"

namespace tamberlyx {

// Asks the player for the game's folder with the system's folder dialog: first,
// when `refusal` is not empty, a message box says why the last choice was not
// the game's folder; the dialog opens at `start_folder` when one is given.
// Returns the folder chosen, in UTF-8; kCancelled when the player cancelled
// the dialog; kNotAsked when the program has no console for its screens or
// no dialog can show.
FolderAnswer AskForGameFolder(const std::string& refusal, const std::string& start_folder);

}  // namespace tamberlyx
