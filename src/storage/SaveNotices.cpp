/*
 * Turns a SaveResult into the lines a user sees. The outcome picks the notice; for a failure, the
 * step and new_in_place tell what is on disk, and the step with its error gives the cause. No
 * state is kept between calls.
 */
#include "storage/SaveNotices.h"

#include <cerrno>
#include <cstring>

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
    case SaveStep::kMakeBackup: return "copying PLAYER.DAT for PLAYER.OLD";
    case SaveStep::kKeepBackup: return "making PLAYER.OLD";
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
  // The step is tested along with the error, since the same errno from another step has another
  // cause.
  if (result.step == SaveStep::kLock && result.error == -EAGAIN) {
    return "Cause: another save of this position did not end.";
  }
  if (result.step == SaveStep::kLock && result.error == -ENOLCK) {
    return "Cause: another save took this position's lock over.";
  }
  const std::string start = std::string("Cause: ") + StepText(result.step) + ": ";
  // The error is kept as -errno, so it is negated for strerror. The longest start, that of
  // kMakeBackup, takes 42 characters: 79 - 42 - 1 leaves 36 for the reason, the 1 being the full
  // stop.
  return start + ReasonText(-result.error, kLongestLine - start.size() - 1) + ".";
}

std::string OnDiskLine(const SaveResult& result) {
  // Tested before new_in_place, which a failed folder sync sets too: the next line would then
  // speak of an older backup although the renames were done.
  if (result.step == SaveStep::kSyncFolder) return "PLAYER.DAT is the new file, but the disk did not confirm it.";
  if (result.new_in_place) return "PLAYER.DAT is the new file; PLAYER.OLD is the older backup still.";
  return "PLAYER.DAT is as it was; nothing was saved.";
}

}  // namespace

std::vector<std::string> SaveNoticeLines(const SaveResult& result) {
  switch (result.outcome) {
    case SaveOutcome::kSaved: return {};
    case SaveOutcome::kFailed:
      return {"An error occurred during the save.  Files may have been corrupted.", OnDiskLine(result),
              CauseLine(result)};
    case SaveOutcome::kChangedOnDisk:
      return {"PLAYER.DAT has changed since it was loaded.  Nothing was saved.",
              "Quit the game (and DOSBox), then open the position again."};
  }
  return {};
}

}  // namespace tamberlyx
