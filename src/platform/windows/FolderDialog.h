#pragma once

#include <optional>
#include <string>

namespace tamberlyx {

// Asks the player for the game's folder with the system's folder dialog: first,
// when `refusal` is not empty, a message box says why the last choice was not
// the game's folder; the dialog opens at `start_folder` when one is given.
// Returns the folder chosen, in UTF-8, or nullopt when the player cancelled,
// when the program has no console for its screens, or when no dialog can show.
std::optional<std::string> AskForGameFolder(const std::string& refusal, const std::string& start_folder);

}  // namespace tamberlyx
