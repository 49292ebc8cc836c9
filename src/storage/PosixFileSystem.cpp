#include "storage/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

int Result(int value) { return value < 0 ? -errno : value; }

template <typename Call>
long RetryInterrupted(Call call) {
  long result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result < 0 ? -errno : result;
}

bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// The first name in `folder`, in byte order, that equals `part` but for the
// case of ASCII letters.
std::optional<std::string> FindIgnoringCase(const std::string& folder, const std::string& part) {
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (SameIgnoringCase(name, part) && (!found || name < *found)) found = name;
  }
  closedir(listing);
  return found;
}

}  // namespace

std::optional<std::string> PosixFileSystem::Resolve(const ByteString& dos_path) {
  std::string resolved;
  for (const std::string& part : SplitPath(dos_path)) {
    const std::string joined = JoinPath(resolved, part);
    if (Exists(joined)) {
      resolved = joined;
      continue;
    }
    const std::optional<std::string> match = FindIgnoringCase(resolved, part);
    if (!match) return std::nullopt;
    resolved = JoinPath(resolved, *match);
  }
  if (resolved.empty()) return std::nullopt;
  return resolved;
}

int PosixFileSystem::OpenForReading(const std::string& path) {
  // Non-blocking, so that a FIFO standing at the path cannot hang the program.
  const int handle = static_cast<int>(RetryInterrupted(
      [&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }));
  if (handle < 0) return handle;
  struct stat status;
  int refusal = 0;
  if (fstat(handle, &status) != 0) {
    refusal = -errno;
  } else if (S_ISDIR(status.st_mode)) {
    refusal = -EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    refusal = -EINVAL;
  }
  if (refusal != 0) {
    close(handle);
    return refusal;
  }
  return handle;
}

int PosixFileSystem::OpenForWriting(const std::string& path, mode_t mode) {
  const int created = static_cast<int>(RetryInterrupted(
      [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode); }));
  if (created >= 0) {
    // The process's umask must not narrow the mode of the file being replaced.
    if (fchmod(created, mode) != 0) {
      const int error = -errno;
      close(created);
      unlink(path.c_str());
      return error;
    }
    return created;
  }
  if (created != -EEXIST) return created;
  return static_cast<int>(
      RetryInterrupted([&] { return open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); }));
}

long PosixFileSystem::Read(int handle, void* buffer, std::size_t size) {
  return RetryInterrupted([&] { return read(handle, buffer, size); });
}

long PosixFileSystem::Write(int handle, const void* buffer, std::size_t size) {
  return RetryInterrupted([&] { return write(handle, buffer, size); });
}

int PosixFileSystem::Sync(int handle) { return Result(fsync(handle)); }

int PosixFileSystem::Close(int handle) { return Result(close(handle)); }

int PosixFileSystem::Remove(const std::string& path) { return Result(unlink(path.c_str())); }

int PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(__APPLE__)
  return Result(renameatx_np(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCL));
#else
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -errno;
  // The file system refuses the flag: a link fails on an existing name too.
  if (link(from.c_str(), to.c_str()) != 0) return -errno;
  if (unlink(from.c_str()) != 0) {
    const int error = -errno;
    // Two names for one file would let the next write change the backup too.
    unlink(to.c_str());
    return error;
  }
  return 0;
#endif
}

int PosixFileSystem::SyncFolder(const std::string& folder) {
  const int handle = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return -errno;
  int result = fsync(handle) == 0 ? 0 : -errno;
  // Some file systems cannot sync a folder at all; their entries are not at risk from us.
  if (result == -EINVAL) result = 0;
  close(handle);
  return result;
}

int PosixFileSystem::ModeOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return -errno;
  return static_cast<int>(status.st_mode & 07777);
}

}  // namespace tamberlyx
