#include "platform/posix/PosixFolderChooser.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/QuotedText.h"
#include "platform/posix/FolderChoosers.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixStatePlace.h"
#include "platform/posix/TypedFolderPath.h"
#include "storage/GameFolder.h"

namespace tamberlyx {

namespace {

// The title the Windows dialog has too.
constexpr const char* kChooserTitle = "Choose the game's folder, the one that holds SAVE1 to SAVE4";
constexpr const char* kInTheWindow = "Choose the game's folder in the window that opened.\n";

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The desktop's chooser: the portal's, else a program's.
FolderAnswer AskOnTheDesktop(const std::string& start_folder) {
  FolderAnswer portal = ChooseFolderThroughPortal(kChooserTitle, start_folder);
  if (portal.outcome != FolderOutcome::kNotAsked) return portal;
  return ChooseFolderThroughProgram(kChooserTitle, start_folder);
}

}  // namespace

FolderAnswer AskForGameFolder(const std::string& refusal, const std::string& start_folder) {
  if (isatty(0) == 0 || isatty(2) == 0) return {};
  PosixFileSystem files;
  // The folder the refusal names as the game's is offered first.
  if (!refusal.empty() && IsGameFolder(files, start_folder) &&
      AskYesOrNoOnTerminal("The game's folder is " + QuoteName(start_folder) + ". Open it? [Y/N]")) {
    return {FolderOutcome::kChosen, start_folder};
  }
  if (Set("WAYLAND_DISPLAY") || Set("DISPLAY")) {
    std::fputs(kInTheWindow, stderr);
    std::fflush(stderr);
    // Without a folder to start at, a chooser opens at what it used last, or in a search.
    FolderAnswer answer = AskOnTheDesktop(start_folder.empty() ? PosixHomeFolder() : start_folder);
    if (answer.outcome != FolderOutcome::kNotAsked) return answer;
  }
  const std::optional<std::string> typed = AskTypedFolder(files, PosixHomeFolder());
  if (!typed) return {FolderOutcome::kCancelled, ""};
  return {FolderOutcome::kChosen, *typed};
}

}  // namespace tamberlyx
