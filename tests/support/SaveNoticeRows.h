/*
 * Builds a table that pairs hand-made save results with the exact lines of text expected for each,
 * so one loop can check them all. Failure fills in a failed result, LockFailure builds on it for
 * saves stopped at the lock, and NoticeRows adds the details that a few rows need before it lists
 * everything. Nothing here touches a disk or shares state: each call of NoticeRows returns a fresh
 * vector. The texts are compared as written, so a change of wording has to be made here too.
 */
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "storage/SaveProcedure.h"

namespace tamberlyx::testing {

// First line of every row whose outcome is kFailed. The rows for kChangedOnDisk and kInUse open
// with a sentence of their own instead.
inline constexpr const char* kFailure = "An error occurred during the save.  Files may have been corrupted.";
// Second line of the failed rows whose new_in_place is false. Where it is true, PLAYER.DAT already
// holds the new bytes, so those rows say that instead.
inline constexpr const char* kAsItWas = "PLAYER.DAT is as it was; nothing was saved.";

// The system's words for EIO, which C libraries word differently ("Input/output
// error", "I/O error").
inline std::string IoErrorWords() { return std::strerror(EIO); }

// A failed save at `step` for the errno `error`; `new_in_place` as SaveResult has it.
inline SaveResult Failure(SaveStep step, int error, bool new_in_place = false) {
  SaveResult result;
  result.outcome = SaveOutcome::kFailed;
  result.step = step;
  // The result holds the errno negated while callers pass it positive: ENOSPC goes in as ENOSPC
  // and is stored as -ENOSPC.
  result.error = -error;
  result.new_in_place = new_in_place;
  return result;
}

// A save refused at its lock, which came to `lock`.
inline SaveResult LockFailure(LockOutcome lock) {
  // Going through Failure sets kFailed and leaves new_in_place false, so the lock rows all expect
  // kAsItWas. The errno is 0 because the reason lies in `lock`, not in a system error.
  SaveResult result = Failure(SaveStep::kLock, 0);
  result.error = 0;
  result.lock = lock;
  return result;
}

// The rows are brace-initialised by position, so the order of these fields must stay label,
// result, lines. Empty `lines` means no notice, as for a plain save.
struct NoticeRow {
  const char* label;
  SaveResult result;
  std::vector<std::string> lines;
};

// The outcome table of the guide and the manual page, row by row.
inline std::vector<NoticeRow> NoticeRows() {
  SaveResult changed;
  changed.outcome = SaveOutcome::kChangedOnDisk;
  SaveResult in_use;
  in_use.outcome = SaveOutcome::kInUse;
  // The number and name return in the expected cause, "dosbox (process 4242)".
  in_use.users = {{4242, "dosbox", true}};
  SaveResult held = LockFailure(LockOutcome::kHeld);
  // The time comes from the holder here: 1798998002 seconds after 1970 is 2027-01-03 17:40:02 UTC,
  // the moment the row prints. Without a lock_file, the same kHeld gives only the general "did not
  // end" line.
  held.lock_file = LockFileFound{EntryKind::kFile, LockHolder{"7", {"deck", "b", 4242, 99}, 1798998002}, 0};
  SaveResult unnamed = LockFailure(LockOutcome::kHeld);
  // With no holder to read, the time sits in the last field of the lock file found, and the row
  // prints it as the file's own.
  unnamed.lock_file = LockFileFound{EntryKind::kFile, std::nullopt, 1798998002};
  SaveResult not_a_file = LockFailure(LockOutcome::kNotAFile);
  not_a_file.lock_file = LockFileFound{EntryKind::kFolder, std::nullopt, 0};
  SaveResult apart = Failure(SaveStep::kReplace, EIO, true);
  // This name adds a fourth line to the notice. The row "former file could not go back" has the
  // same failure without it and ends after the cause.
  apart.kept_apart = "PLAYER.001";
  // clang-format off
  return {
      {"saved", SaveResult{}, {}},
      {"changed on disk", changed,
       {"PLAYER.DAT has changed since it was loaded.  Nothing was saved.",
        "Quit the game (and DOSBox), then open the position again."}},
      {"the game holds the save", in_use,
       {"Another program has this save open.  Nothing was saved.",
        "Cause: dosbox (process 4242) has files of this save open.",
        "Quit the game (and DOSBox), then edit the position again and save."}},
      {"a lock file names a running save", held,
       {kFailure, kAsItWas, "Cause: TAMBERLX.LCK says another save holds this position:",
        "process 4242 of deck, since 2027-01-03 17:40:02 UTC.",
        "If no save is running, remove TAMBERLX.LCK from the save folder, then save again."}},
      {"a lock file names no save", unnamed,
       {kFailure, kAsItWas, "Cause: TAMBERLX.LCK in the save folder names no save (its time: 2027-01-03 17:40:02 UTC).",
        "A save takes it over once it is 10 seconds old: save again then."}},
      {"a folder named as the lock file", not_a_file,
       {kFailure, kAsItWas, "Cause: TAMBERLX.LCK in the save folder is a folder or a link, not a lock file.",
        "A save never removes nor follows it: remove it yourself, then save again."}},
      {"what the game wrote did not read back whole", Failure(SaveStep::kReadBack, EIO),
       {kFailure, kAsItWas, "Cause: reading back what the game wrote meanwhile: " + IoErrorWords() + "."}},
      {"the former file kept apart", apart,
       {kFailure, "PLAYER.DAT is the new file; PLAYER.OLD is the older backup still.",
        "Cause: replacing PLAYER.DAT: " + IoErrorWords() + ".", "The file PLAYER.DAT held before is kept as PLAYER.001."}},
      {"another save running", LockFailure(LockOutcome::kHeld),
       {kFailure, kAsItWas, "Cause: another save of this position did not end."}},
      {"folder not writable", Failure(SaveStep::kWriteNew, EACCES),
       {kFailure, kAsItWas, "Cause: writing the new file: Permission denied."}},
      {"disk full", Failure(SaveStep::kWriteNew, ENOSPC),
       {kFailure, kAsItWas, "Cause: writing the new file: No space left on device."}},
      {"disk read-only", Failure(SaveStep::kWriteNew, EROFS),
       {kFailure, kAsItWas, "Cause: writing the new file: Read-only file system."}},
      {"player.dat unreadable", Failure(SaveStep::kReadFormer, EIO),
       {kFailure, kAsItWas, "Cause: reading PLAYER.DAT: " + IoErrorWords() + "."}},
      {"another save took the lock over", LockFailure(LockOutcome::kTakenOver),
       {kFailure, kAsItWas, "Cause: another save took this position's lock over."}},
      {"no room for the backup's copy", Failure(SaveStep::kMakeBackup, ENOSPC),
       {kFailure, kAsItWas, "Cause: copying PLAYER.DAT for PLAYER.OLD: No space left on device."}},
      {"rename refused", Failure(SaveStep::kReplace, EPERM),
       {kFailure, kAsItWas, "Cause: replacing PLAYER.DAT: Operation not permitted."}},
      {"backup refused its name", Failure(SaveStep::kKeepBackup, EACCES),
       {kFailure, kAsItWas, "Cause: making PLAYER.OLD: Permission denied."}},
      {"former file could not go back", Failure(SaveStep::kReplace, EIO, true),
       {kFailure, "PLAYER.DAT is the new file; PLAYER.OLD is the older backup still.",
        "Cause: replacing PLAYER.DAT: " + IoErrorWords() + "."}},
      {"folder not confirmed", Failure(SaveStep::kSyncFolder, EIO, true),
       {kFailure, "PLAYER.DAT is the new file, but the disk did not confirm it.",
        "Cause: forcing the folder to the disk: " + IoErrorWords() + "."}},
  };
  // clang-format on
}

}  // namespace tamberlyx::testing
