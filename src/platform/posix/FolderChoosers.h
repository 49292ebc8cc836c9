#pragma once

#include <string>

#include "storage/FolderAnswer.h"

namespace tamberlyx {

// Each way of asking answers kNotAsked where it cannot ask here (no portal,
// no such program, no display).

// The folder chooser of the desktop's XDG portal (FileChooser.OpenFile with
// directory set) over the session bus, titled `title`, opened at
// `start_folder` where given.
FolderAnswer ChooseFolderThroughPortal(const std::string& title, const std::string& start_folder);

// The folder chooser of `zenity --file-selection --directory`, else of
// `kdialog --getexistingdirectory`, where one is installed; each run with
// an argument vector, no shell.
FolderAnswer ChooseFolderThroughProgram(const std::string& title, const std::string& start_folder);

}  // namespace tamberlyx
