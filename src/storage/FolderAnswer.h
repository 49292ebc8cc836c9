#pragma once

#include <string>

namespace tamberlyx {

// How the player answered where the program asked for a folder.
enum class FolderOutcome {
  kChosen,     // the player chose `folder`
  kCancelled,  // the player cancelled: closed the chooser, pressed Cancel or Esc, or gave up
  kNotAsked,   // nothing could ask here (no terminal or console, no chooser, no display)
};

struct FolderAnswer {
  FolderOutcome outcome = FolderOutcome::kNotAsked;
  std::string folder;  // kChosen: a host path in UTF-8
};

}  // namespace tamberlyx
