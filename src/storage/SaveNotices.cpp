#include "storage/SaveNotices.h"

#include <cerrno>
#include <cstring>

#include "state/ProgramTexts.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

// The longest line the notices print: one short of the screen's width, so
// that the line never wraps.
constexpr std::size_t kLongestLine = 79;

const char* StepText(SaveStep step) {
  switch (step) {
    case SaveStep::kNone: return "saving";
    case SaveStep::kFindFolder: return "finding the save folder";
    case SaveStep::kLock: return "locking the save folder";
    case SaveStep::kReadFormer: return "reading PLAYER.DAT";
    case SaveStep::kCleanUp: return "removing a stopped save's file";
    case SaveStep::kWriteNew: return "writing the new file";
    case SaveStep::kRemoveBackup: return "deleting the older PLAYER.OLD";
    case SaveStep::kMakeBackup: return "making PLAYER.OLD";
    case SaveStep::kReplace: return "replacing PLAYER.DAT";
    case SaveStep::kSyncFolder: return "forcing the folder to the disk";
  }
  return "saving";
}

// The system's words for `error`, as plain printable ASCII of at most `room` characters.
std::string ReasonText(int error, std::size_t room) {
  const char* system = std::strerror(error);
  std::string reason;
  for (const char* c = system; c != nullptr && *c != '\0' && reason.size() < room; ++c) {
    reason += *c >= 0x20 && *c < 0x7F ? *c : '?';
  }
  if (reason.empty()) reason = "error " + std::to_string(error);
  return reason;
}

std::string CauseLine(const SaveResult& result) {
  if (result.step == SaveStep::kLock && result.error == EAGAIN) {
    return "Cause: another save of this position did not end.";
  }
  const std::string start = std::string("Cause: ") + StepText(result.step) + ": ";
  return start + ReasonText(result.error, kLongestLine - start.size() - 1) + ".";
}

std::string OnDiskLine(const SaveResult& result) {
  if (result.step == SaveStep::kSyncFolder) return "PLAYER.DAT is the new file, but the disk did not confirm it.";
  if (result.backup_made) return "PLAYER.DAT is as it was, and PLAYER.OLD is a copy of it.";
  if (result.backup_removed) return "PLAYER.DAT is as it was; the older PLAYER.OLD is deleted.";
  return "PLAYER.DAT is as it was; nothing was saved.";
}

}  // namespace

std::vector<std::string> SaveNoticeLines(const SaveResult& result) {
  switch (result.outcome) {
    case SaveOutcome::kSaved:
      return {};
    case SaveOutcome::kFailed:
      return {"An error occurred during the save.  Files may have been corrupted.", OnDiskLine(result),
              CauseLine(result)};
    case SaveOutcome::kChangedOnDisk:
      return {"PLAYER.DAT has changed since it was loaded.  Nothing was saved.",
              "Quit the game (and DOSBox), then open the position again."};
  }
  return {};
}

SaveResult SaveFileImage(EditorState& state, Console& console, FileSystem& files) {
  const ByteString folder = PositionPath(state.BasePath, state.CurrentPosition, "");
  const SaveResult result = ReplacePlayerFile(files, folder, state.LoadedImage, state.FileImage);
  // Once the new file is in place it is what the disk holds, confirmed or not.
  if (result.outcome == SaveOutcome::kSaved || result.step == SaveStep::kSyncFolder) {
    state.LoadedImage = state.FileImage;
  }
  if (result.outcome == SaveOutcome::kSaved) return result;
  // Two beeps, then the notice below the save question, and a key press.
  console.Beep();
  console.Beep();
  console.PrintLine("");
  for (const std::string& line : SaveNoticeLines(result)) console.PrintLine(line);
  console.PrintLine(kPressAKey);
  console.WaitKey();
  console.ClearScreen();
  return result;
}

}  // namespace tamberlyx
