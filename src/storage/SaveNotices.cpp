/*
 * Turns the result of a save into the lines the player reads. SaveNoticeLines chooses by outcome;
 * for a failed save it joins a fixed headline, OnDiskLine's account of what now stands as
 * PLAYER.DAT, and the reason from CauseLines, which hands over to LockFileLines when a lock file
 * stood in the way. System messages, command names and machine names are cut to a length and
 * reduced to printable ASCII before they enter a line. Nothing here touches the disk: the lines
 * rest on what the save recorded in its result.
 */
#include "storage/SaveNotices.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "console/NumberText.h"

namespace tamberlyx {

namespace {

// The longest line the notices print: one short of the screen's width, so
// that the line never wraps.
constexpr std::size_t kLongestLine = 79;

// The phrase goes between "Cause: " and a colon in CauseLines, so its length comes off the room
// left for the system's reason.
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
    case SaveStep::kReadBack: return "reading back what the game wrote meanwhile";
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
  // With no words from the system, the number still tells the player something.
  if (reason.empty()) reason = "error " + std::to_string(error);
  return reason;
}

// `text` from outside the program (a command's or a machine's name) as
// printable ASCII of at most `room` characters.
std::string Printable(const std::string& text, std::size_t room) {
  std::string shown;
  for (char c : text) {
    if (shown.size() == room) break;
    shown += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return shown;
}

// "2027-01-04 17:40:02 UTC" for `seconds` since 1970.
std::string UtcTime(long long seconds) {
  using namespace std::chrono;
  const sys_seconds instant{std::chrono::seconds(seconds)};
  // Rounds down, not towards zero, so the time of day is not negative before 1970: -1 gives the
  // day before and 23:59:59.
  const auto day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  return PaddedDecimal(static_cast<int>(date.year()), 4) + "-" +
         PaddedDecimal(static_cast<unsigned>(date.month()), 2) + "-" +
         PaddedDecimal(static_cast<unsigned>(date.day()), 2) + " " + PaddedDecimal(time.hours().count(), 2) + ":" +
         PaddedDecimal(time.minutes().count(), 2) + ":" + PaddedDecimal(time.seconds().count(), 2) + " UTC";
}

// The holder a lock file names, as it is written in it: "process 4242 of
// deck, since 2027-01-04 17:40:02 UTC".
std::string HolderText(const LockHolder& holder) {
  const std::string machine = holder.process.machine.empty() ? "an unnamed machine" : holder.process.machine;
  return "process " + std::to_string(holder.process.process) + " of " + Printable(machine, 20) + ", since " +
         UtcTime(holder.since);
}

// What the lock file in the save's way says, and what the player can do.
std::vector<std::string> LockFileLines(const SaveResult& result) {
  // Needs `lock_file` to be set, which CauseLines checks before it calls.
  const LockFileFound& found = *result.lock_file;
  if (found.kind != EntryKind::kFile) {
    return {"Cause: TAMBERLX.LCK in the save folder is a folder or a link, not a lock file.",
            "A save never removes nor follows it: remove it yourself, then save again."};
  }
  if (!found.holder) {
    return {"Cause: TAMBERLX.LCK in the save folder names no save (its time: " + UtcTime(found.modified) + ").",
            "A save takes it over once it is " + std::to_string(kUnwrittenLockAge.count()) +
                " seconds old: save again then."};
  }
  // Has to follow the check for a missing holder, since both this line and the last one
  // dereference it.
  if (result.lock == LockOutcome::kTakenOver)
    return {"Cause: another save took TAMBERLX.LCK over: " + HolderText(*found.holder) + "."};
  return {"Cause: TAMBERLX.LCK says another save holds this position:", HolderText(*found.holder) + ".",
          "If no save is running, remove TAMBERLX.LCK from the save folder, then save again."};
}

// The lock cases come first because a lock that is held or taken over has no system error to
// print; without a lock file there is no holder to name either.
std::vector<std::string> CauseLines(const SaveResult& result) {
  if (result.step == SaveStep::kLock && result.lock_file) return LockFileLines(result);
  if (result.step == SaveStep::kLock && result.lock == LockOutcome::kHeld) {
    return {"Cause: another save of this position did not end."};
  }
  if (result.step == SaveStep::kLock && result.lock == LockOutcome::kTakenOver) {
    return {"Cause: another save took this position's lock over."};
  }
  const std::string start = std::string("Cause: ") + StepText(result.step) + ": ";
  // The 1 taken off is for the full stop. "Cause: reading PLAYER.DAT: " has 27 characters, which
  // leaves 51 for the reason and makes 79 in all.
  std::vector<std::string> lines = {start + ReasonText(-result.error, kLongestLine - start.size() - 1) + "."};
  // Set when the former file could not be put back as PLAYER.DAT; a name such as PLAYER.001 fits
  // the 12 characters.
  if (!result.kept_apart.empty()) {
    lines.push_back("The file PLAYER.DAT held before is kept as " + Printable(result.kept_apart, 12) + ".");
  }
  return lines;
}

std::string OnDiskLine(const SaveResult& result) {
  // Tested before `new_in_place`, which a failed folder sync sets as well: by then the backup step
  // is over, so the line about the older PLAYER.OLD would be wrong.
  if (result.step == SaveStep::kSyncFolder) return "PLAYER.DAT is the new file, but the disk did not confirm it.";
  if (result.new_in_place) return "PLAYER.DAT is the new file; PLAYER.OLD is the older backup still.";
  return "PLAYER.DAT is as it was; nothing was saved.";
}

}  // namespace

std::string ProgramText(const ProcessUsing& user) {
  const std::string command = Printable(user.command.empty() ? "another program" : user.command, 32);
  // A process number of 0 means the system gave none.
  return user.process == 0 ? command : command + " (process " + std::to_string(user.process) + ")";
}

std::string RunningGameNotice(const std::vector<ProcessUsing>& users) {
  if (users.empty()) return "";
  return ProgramText(users.front()) +
         " has files of this game open: quit the game before you save, or it will write its own character over "
         "your edit.";
}

std::vector<std::string> SaveNoticeLines(const SaveResult& result) {
  switch (result.outcome) {
    case SaveOutcome::kSaved: return {};
    case SaveOutcome::kFailed: {
      std::vector<std::string> lines = {"An error occurred during the save.  Files may have been corrupted.",
                                        OnDiskLine(result)};
      // The vector CauseLines returns lives until the loop ends and is not used again, so its
      // strings can be moved out.
      for (std::string& line : CauseLines(result)) lines.push_back(std::move(line));
      return lines;
    }
    case SaveOutcome::kInUse:
      return {
          "Another program has this save open.  Nothing was saved.",
          "Cause: " + (result.users.empty() ? std::string("another program") : ProgramText(result.users.front())) +
              " has files of this save open.",
          "Quit the game (and DOSBox), then edit the position again and save."};
    // Also the outcome when the game wrote during the replace and its file was put back, so
    // "Nothing was saved" holds there too.
    case SaveOutcome::kChangedOnDisk:
      return {"PLAYER.DAT has changed since it was loaded.  Nothing was saved.",
              "Quit the game (and DOSBox), then open the position again."};
  }
  return {};
}

}  // namespace tamberlyx
