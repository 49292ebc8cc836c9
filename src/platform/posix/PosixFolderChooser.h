#pragma once

#include <string>

#include "storage/FolderAnswer.h"

namespace tamberlyx {

// Asks the player for the game's folder where the screens would open
// outside it, as CommandLine's GameFolderAsker: on a desktop (WAYLAND_DISPLAY
// or DISPLAY set), the desktop's folder chooser (the XDG portal's, else
// zenity's or kdialog's); without one, or where none of them can ask, a path
// typed on the terminal. Only where standard input and standard error are a
// terminal, which the screens need (kNotAsked elsewhere); Cancel in a chooser
// and Esc or an empty line at the typed path are kCancelled.
FolderAnswer AskForGameFolder(const std::string& refusal, const std::string& start_folder);

}  // namespace tamberlyx
