#pragma once

#include <chrono>
#include <string>

#include "storage/FileSystem.h"

namespace tamberlyx {

// How long a save waits for another save of the same position to end.
inline constexpr std::chrono::milliseconds kLockWait{2000};

// How old a lock file must be before a save takes it over: far longer than
// any save takes, so only a save that died leaves one this old.
inline constexpr std::chrono::seconds kLockFileLifetime{15};

// The lock of one save folder, held while the object lives: the disk's own
// lock where it has one, else a lock file that names its holder.
class SaveLock {
 public:
  // Takes the lock of `folder`, waiting up to `wait` while another save holds it.
  SaveLock(FileSystem& files, const std::string& folder, std::chrono::milliseconds wait);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Lets go of the lock; the destructor does so if this was not called.
  void Release();

  // 0 when the lock is held; else -errno (-EAGAIN: another save kept it).
  int error() const { return error_; }

 private:
  int TakeLockFile(bool last_try);

  FileSystem& files_;
  std::string folder_;
  int handle_ = -1;
  std::string lock_file_;  // its path, while this save holds it
  std::string holder_;     // what this save wrote in it
  int error_ = 0;
};

// The holder text of a lock file written at `since` by the save `token`.
std::string LockFileText(const std::string& token, std::chrono::system_clock::time_point since);

}  // namespace tamberlyx
