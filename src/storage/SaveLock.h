#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "storage/FileSystem.h"
#include "storage/Machine.h"

namespace tamberlyx {

// How long a save waits for another save of the same position to end.
inline constexpr std::chrono::milliseconds kLockWait{2000};

// How old a lock file must be before a save takes it over when its holder
// cannot be asked: one from another machine, or from a system that names no
// boots and whose holder's number runs. A save takes milliseconds; this is
// for a holder that is gone for good.
inline constexpr std::chrono::seconds kForeignLockAge{600};

// How old a lock file that names no holder (empty, cut short, unreadable)
// must be before a save takes it over. A save puts its lock file in place
// whole, so such a file is no running save's: the wait is only for a save of
// an earlier release, which wrote it in place.
inline constexpr std::chrono::seconds kUnwrittenLockAge{10};

// The holder a lock file names: a token of its own, the process, and when.
struct LockHolder {
  std::string token;
  ProcessName process;
  long long since = 0;  // seconds since 1970, UTC
};

// A lock file that stood in a save's way, as the save found it.
struct LockFileFound {
  EntryKind kind = EntryKind::kFile;  // kFile for a regular file; a link counts as kOther
  std::optional<LockHolder> holder;   // the holder its text names, when the text is whole
  long long modified = 0;             // when it was last changed, seconds since 1970, UTC
};

// What taking, checking or clearing a save folder's lock came to.
enum class LockOutcome {
  kDone,        // the lock is this save's (Take, Check), or the dead save's lock file is gone (RemoveAbandoned)
  kHeld,        // another save holds it
  kNotAFile,    // TAMBERLX.LCK is a folder, a link or a device, and stays
  kTakenOver,   // another save took this save's lock file over
  kDiskFailed,  // a call on the disk failed, with `error`
};

struct LockResult {
  LockOutcome outcome = LockOutcome::kDone;
  int error = 0;  // kDiskFailed: -errno of the call that failed

  bool Done() const { return outcome == LockOutcome::kDone; }
};

// The text of a lock file held by `holder`.
std::string LockFileText(const LockHolder& holder);

// The holder named by a lock file's text, or nullopt when the text is not
// whole. The text of earlier releases, which gives no start time, is read too.
std::optional<LockHolder> ReadLockFileText(const std::string& text);

// True when the lock file `found` may be taken over by the process `self`
// at `now`: its holder's process is gone from this machine (or the number
// runs a process started at another time), or it is of another machine and
// older than kForeignLockAge, or it names no holder and is older than
// kUnwrittenLockAge. A lock file whose time is ahead of `now` is never old.
bool LockFileAbandoned(Machine& machine, const LockFileFound& found, const ProcessName& self, long long now);

// The lock of one save folder, held from Take until Release: the disk's own
// lock on what the disk says the folder is; where the disk has none, or
// where another spelling of the path reaches the same folder under another
// identity (FUSE FAT and exFAT), a lock file that names its holder as well.
class SaveLock {
 public:
  SaveLock(FileSystem& files, Machine& machine, std::string folder);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Takes the lock, waiting up to `wait` while another save holds it: kDone,
  // kHeld when another save kept it, kNotAFile or kDiskFailed.
  LockResult Take(std::chrono::milliseconds wait);

  // kDone while the lock is still this save's own, kTakenOver when another
  // save has taken its lock file over, or kDiskFailed.
  LockResult Check();

  // True when this save holds a lock file, TAMBERLX.LCK.
  bool HoldsLockFile() const { return !lock_file_.empty(); }

  // The lock file that last stood in this save's way, or that took this
  // save's own over; nullopt when none did.
  const std::optional<LockFileFound>& Found() const { return found_; }

  // Lets go of the lock; a lock file is removed only while it names this save.
  void Release();

  // Removes the lock file at `path` when its holder is gone: kDone once it
  // is gone, kHeld while it is held, kNotAFile, or kDiskFailed.
  LockResult RemoveAbandoned(const std::string& path);

 private:
  // What stands at a lock file's path, as looked at once.
  struct Examined {
    std::optional<LockFileFound> found;  // nullopt when nothing does, or it cannot be looked at
    std::optional<std::string> text;     // its text; nullopt when it cannot be read
    int error = 0;                       // -errno when it cannot be looked at
  };

  LockResult TakeOnce();
  LockResult TakeLockFile();
  bool SpellingsDiffer();
  Examined Examine(const std::string& path);

  FileSystem& files_;
  Machine& machine_;
  std::string folder_;
  int handle_ = -1;
  std::string lock_file_;  // its path, while this save holds it
  std::string text_;       // what this save wrote in it
  std::optional<LockFileFound> found_;
};

}  // namespace tamberlyx
