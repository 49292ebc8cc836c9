#include "storage/SaveLock.h"

#include <cerrno>
#include <cstdlib>
#include <random>
#include <thread>

#include "storage/SavePaths.h"
#include "storage/WholeFile.h"

namespace tamberlyx {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};
constexpr const char* kHolderPrefix = "Tamberlyx save ";

// True for the answers of a disk that keeps no locks of its own.
bool RefusesLocks(int result) {
  return result == -ENOLCK || result == -EOPNOTSUPP || result == -ENOSYS || result == -EINVAL;
}

std::string RandomToken() {
  std::random_device seed;
  return std::to_string(seed()) + std::to_string(seed());
}

long long SecondsOf(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// True when the lock file text `text` was written before `now` minus the
// lifetime of a lock file (or far in its future, by a clock set wrong);
// a text that names no time counts as stale only when `last_try`.
bool LockFileStale(const std::string& text, std::chrono::system_clock::time_point now, bool last_try) {
  const std::size_t since = text.rfind(" since ");
  if (text.rfind(kHolderPrefix, 0) != 0 || since == std::string::npos) return last_try;
  char* end = nullptr;
  const long long written = std::strtoll(text.c_str() + since + 7, &end, 10);
  if (end == text.c_str() + since + 7 || *end != '\n') return last_try;
  const long long age = SecondsOf(now) - written;
  const long long lifetime = kLockFileLifetime.count();
  return age > lifetime || age < -lifetime;
}

}  // namespace

std::string LockFileText(const std::string& token, std::chrono::system_clock::time_point since) {
  return kHolderPrefix + token + " since " + std::to_string(SecondsOf(since)) + "\n";
}

SaveLock::SaveLock(FileSystem& files, const std::string& folder, std::chrono::milliseconds wait)
    : files_(files), folder_(folder) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const bool last_try = std::chrono::steady_clock::now() >= deadline;
    int taken = files_.LockFolder(folder_);
    if (taken >= 0) {
      handle_ = taken;
      return;
    }
    if (RefusesLocks(taken)) taken = TakeLockFile(last_try);
    if (taken == 0) return;
    if (taken != -EAGAIN || last_try) {
      error_ = taken;
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

int SaveLock::TakeLockFile(bool last_try) {
  const std::string path = JoinPath(folder_, kLockFileName);
  const std::string text = LockFileText(RandomToken(), std::chrono::system_clock::now());
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int handle = files_.CreateNew(path);
    if (handle >= 0) {
      const bool written = files_.Write(handle, text.data(), text.size()) == static_cast<long>(text.size());
      const bool closed = files_.Close(handle) == 0;
      if (written && closed) {
        lock_file_ = path;
        holder_ = text;
        return 0;
      }
      files_.Remove(path);
      return -EIO;
    }
    if (handle != -EEXIST) return handle;
    const FileContents held = ReadFileAt(files_, path);
    if (held.outcome != ReadOutcome::kRead && held.error != -ENOENT) return -EAGAIN;
    if (held.outcome == ReadOutcome::kRead &&
        !LockFileStale(held.bytes, std::chrono::system_clock::now(), last_try)) {
      return -EAGAIN;
    }
    // The save that wrote it is gone: the lock is free.
    if (held.outcome == ReadOutcome::kRead) files_.Remove(path);
  }
  return -EAGAIN;
}

void SaveLock::Release() {
  if (handle_ >= 0) files_.Close(handle_);
  handle_ = -1;
  if (lock_file_.empty()) return;
  // A lock file that names another save is that save's, taken over from this one.
  const std::string path = std::move(lock_file_);
  lock_file_.clear();
  const FileContents held = ReadFileAt(files_, path);
  if (held.outcome != ReadOutcome::kRead || held.bytes == holder_) files_.Remove(path);
}

SaveLock::~SaveLock() {
  if (handle_ >= 0 || !lock_file_.empty()) Release();
}

}  // namespace tamberlyx
