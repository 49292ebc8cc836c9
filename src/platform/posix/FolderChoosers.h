#pragma once

#include <string>

namespace tamberlyx {

// How one way of asking for a folder ended.
enum class ChooserOutcome {
  kChosen,       // the player chose `folder`
  kCancelled,    // the player closed the chooser or pressed Cancel
  kUnavailable,  // this way cannot ask here (no portal, no such program, no display)
};

struct ChooserAnswer {
  ChooserOutcome outcome = ChooserOutcome::kUnavailable;
  std::string folder;  // kChosen: a host path
};

// The folder chooser of the desktop's XDG portal (FileChooser.OpenFile with
// directory set) over the session bus, titled `title`, opened at
// `start_folder` where given.
ChooserAnswer ChooseFolderThroughPortal(const std::string& title, const std::string& start_folder);

// The folder chooser of `zenity --file-selection --directory`, else of
// `kdialog --getexistingdirectory`, where one is installed; each run with
// an argument vector, no shell.
ChooserAnswer ChooseFolderThroughProgram(const std::string& title, const std::string& start_folder);

}  // namespace tamberlyx
