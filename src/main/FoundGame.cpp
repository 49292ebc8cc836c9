/*
 * Settles which folder is the current one before the editor starts, because RunEditor is given no
 * folder and works where the process stands. With nothing found it starts at once; otherwise one
 * folder is picked, entered, announced and remembered, in that order.
 */
#include "main/FoundGame.h"

#include <optional>

#include "console/QuotedText.h"
#include "main/CommandLine.h"
#include "main/GameChoice.h"
#include "main/RunEditor.h"
#include "storage/LastGameFolder.h"

namespace tamberlyx {

std::string FoundGameLine(const std::string& folder) {
  return "tamberlyx: the game's folder was " + QuoteName(folder) + ".";
}

int RunScreens(Console& console, const Storage& storage, const GameSearch& found, std::string& after_exit,
               std::vector<SavedPosition>* saved) {
  FileSystem& files = storage.files;
  if (found.found.empty()) return RunEditor(console, storage, saved);
  std::size_t index = 0;
  if (found.found.size() > 1) {
    const std::optional<std::size_t> chosen = ChooseGameFolder(console, files, found);
    // Quitting the list is a normal end: status 0, with `after_exit` left as it was.
    if (!chosen) return 0;
    index = *chosen;
    console.ClearScreen();
  }
  const std::string& folder = found.found[index];
  if (const int entered = files.EnterFolder(folder); entered != 0) {
    after_exit = "tamberlyx: " + EnterRefusal(folder, entered);
    return 1;
  }
  std::string opened = files.CurrentFolder();
  // The system's own spelling of the folder is preferred; the searched path stands in when it
  // cannot be told.
  if (opened.empty()) opened = folder;
  after_exit = FoundGameLine(opened);
  console.ShowTitle(opened);
  // Not being able to remember it changes nothing of this start.
  RememberGameFolder(storage, opened);
  return RunEditor(console, storage, saved);
}

}  // namespace tamberlyx
