#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "storage/FileSystem.h"

namespace tamberlyx {

// How long a save waits for another save of the same position to end.
inline constexpr std::chrono::milliseconds kLockWait{2000};

// How old a lock file must be before a save takes it over when its holder
// cannot be asked: one from another machine (or another boot of a system
// that names no boots), or one whose text was never written whole. A save
// takes milliseconds; this is for a holder that is gone for good.
inline constexpr std::chrono::seconds kForeignLockAge{600};

// The holder a lock file names: a token of its own, the process, and when.
struct LockHolder {
  std::string token;
  ProcessName process;
  long long since = 0;  // seconds since 1970, UTC
};

// The text of a lock file held by `holder`.
std::string LockFileText(const LockHolder& holder);

// The holder named by a lock file's text, or nullopt when the text is not
// (yet) whole.
std::optional<LockHolder> ReadLockFileText(const std::string& text);

// True when the lock file of holder `holder`, whose file was last changed at
// `modified`, may be taken over by the process `self` at `now`: its process
// is gone from this machine, or it is of another machine (or unreadable) and
// older than kForeignLockAge.
bool LockFileAbandoned(FileSystem& files, const std::optional<LockHolder>& holder, const ProcessName& self,
                       long long modified, long long now);

// The lock of one save folder, held from Take until Release: the disk's own
// lock on what the disk says the folder is; where the disk has none, or
// where another spelling of the path reaches the same folder under another
// identity (FUSE FAT and exFAT), a lock file that names its holder as well.
class SaveLock {
 public:
  SaveLock(FileSystem& files, std::string folder);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Takes the lock, waiting up to `wait` while another save holds it; 0, or
  // -errno (-EAGAIN: another save kept it).
  int Take(std::chrono::milliseconds wait);

  // 0 while the lock is still this save's own; -ENOLCK when another save has
  // taken its lock file over, or -errno of the read that failed.
  int Check();

  // True when this save holds a lock file, TAMBERLX.LCK.
  bool HoldsLockFile() const { return !lock_file_.empty(); }

  // Lets go of the lock; a lock file is removed only while it names this save.
  void Release();

  // Removes the lock file at `path` when its holder is gone: 0, -EAGAIN
  // while it is held, or -errno.
  int RemoveAbandoned(const std::string& path);

 private:
  int TakeOnce();
  int TakeLockFile();
  bool SpellingsDiffer();

  FileSystem& files_;
  std::string folder_;
  int handle_ = -1;
  std::string lock_file_;  // its path, while this save holds it
  std::string text_;       // what this save wrote in it
};

}  // namespace tamberlyx
