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
ChooserAnswer AskOnTheDesktop(const std::string& start_folder) {
  ChooserAnswer portal = ChooseFolderThroughPortal(kChooserTitle, start_folder);
  if (portal.outcome != ChooserOutcome::kUnavailable) return portal;
  return ChooseFolderThroughProgram(kChooserTitle, start_folder);
}

}  // namespace

std::optional<std::string> AskForGameFolder(const std::string& refusal, const std::string& start_folder) {
  if (isatty(0) == 0 || isatty(2) == 0) return std::nullopt;
  PosixFileSystem files;
  // The folder the refusal names as the game's is offered first.
  if (!refusal.empty() && IsGameFolder(files, start_folder) &&
      AskYesOrNoOnTerminal("The game's folder is " + QuoteName(start_folder) + ". Open it? [Y/N] ")) {
    return start_folder;
  }
  if (Set("WAYLAND_DISPLAY") || Set("DISPLAY")) {
    std::fputs(kInTheWindow, stderr);
    std::fflush(stderr);
    // Without a folder to start at, a chooser opens at what it used last, or in a search.
    const ChooserAnswer answer = AskOnTheDesktop(start_folder.empty() ? PosixHomeFolder() : start_folder);
    if (answer.outcome == ChooserOutcome::kChosen) return answer.folder;
    if (answer.outcome == ChooserOutcome::kCancelled) return std::nullopt;
  }
  return AskTypedFolder(files, PosixHomeFolder());
}

}  // namespace tamberlyx
