#include "platform/posix/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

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

const char* FolderName(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

EntryKind KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISREG(mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

}  // namespace

EntryKind KindOfListed(int folder, const char* name, unsigned char type) {
  if (type == DT_DIR) return EntryKind::kFolder;
  if (type == DT_REG) return EntryKind::kFile;
  if (type != DT_LNK && type != DT_UNKNOWN) return EntryKind::kOther;
  struct stat status;
  if (fstatat(folder, name, &status, 0) != 0) return EntryKind::kOther;
  return KindOf(status.st_mode);
}

int PosixFileSystem::EnterFolder(const std::string& folder) { return Result(chdir(FolderName(folder))); }

std::string PosixFileSystem::CurrentFolder() {
  std::vector<char> name(256);
  while (getcwd(name.data(), name.size()) == nullptr) {
    if (errno != ERANGE) return "";
    name.resize(name.size() * 2);
  }
  return name.data();
}

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

#if defined(HAVE_GETDENTS64)
// Puts the entries of the open folder `handle` in `entries` and closes it;
// read in blocks straight from the system, with no stream to set up as
// readdir's would.
int ListOpenFolder(int handle, std::vector<FolderEntry>& entries) {
  alignas(8) char block[32768];
  for (;;) {
    const long count = RetryInterrupted([&] { return getdents64(handle, block, sizeof block); });
    if (count <= 0) {
      close(handle);
      return static_cast<int>(count);
    }
    // An entry takes 24 bytes of a block at the least: room for as many as
    // the block may hold, so that the names read before are not moved again
    // each time the list grows.
    const std::size_t most = entries.size() + static_cast<std::size_t>(count) / 24;
    if (most > entries.capacity()) entries.reserve(std::max(most, 2 * entries.capacity()));
    for (long at = 0; at < count;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + at);
      at += entry->d_reclen;
      if (IsDotOrDotDot(entry->d_name)) continue;
      // Made in place: a name built beside the list would be copied into it.
      FolderEntry& listed = entries.emplace_back();
      listed.name.assign(entry->d_name);
      listed.kind = KindOfListed(handle, entry->d_name, entry->d_type);
    }
  }
}
#else
int ListOpenFolder(int handle, std::vector<FolderEntry>& entries) {
  DIR* listing = fdopendir(handle);
  if (listing == nullptr) {
    const int error = -errno;
    close(handle);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      error = -errno;
      break;
    }
    if (IsDotOrDotDot(entry->d_name)) continue;
    entries.push_back({entry->d_name, KindOfListed(dirfd(listing), entry->d_name, entry->d_type)});
  }
  closedir(listing);
  return error;
}
#endif

}  // namespace

int PosixFileSystem::ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  const int handle = open(FolderName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return -errno;
  const int error = ListOpenFolder(handle, entries);
  if (error != 0) entries.clear();
  return error;
}

namespace {

// Opens a regular file for reading with the extra flags `flags`; a handle or -errno.
int OpenRegularFile(const std::string& path, int flags) {
  // Non-blocking, so that a FIFO standing at the path cannot hang the program.
  const int handle = static_cast<int>(
      RetryInterrupted([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags); }));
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

}  // namespace

int PosixFileSystem::OpenForReading(const std::string& path) { return OpenRegularFile(path, 0); }

int PosixFileSystem::OpenUnlinked(const std::string& path) { return OpenRegularFile(path, O_NOFOLLOW); }

int PosixFileSystem::Rewind(int handle) { return lseek(handle, 0, SEEK_SET) == 0 ? 0 : -errno; }

int PosixFileSystem::StatusOf(const std::string& path, bool follow, FileStatus& status) {
  struct stat found;
  if (fstatat(AT_FDCWD, FolderName(path), &found, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return -errno;
  status.kind = KindOf(found.st_mode);
  status.link = S_ISLNK(found.st_mode);
  status.volume = static_cast<std::uint64_t>(found.st_dev);
  status.index = static_cast<std::uint64_t>(found.st_ino);
  status.names = static_cast<long>(found.st_nlink);
  status.size = static_cast<long long>(found.st_size);
  status.modified = static_cast<long long>(found.st_mtime);
  status.mode = static_cast<int>(found.st_mode & 07777);
  return 0;
}

long PosixFileSystem::Read(int handle, void* buffer, std::size_t size) {
  return RetryInterrupted([&] { return read(handle, buffer, size); });
}

int PosixFileSystem::CreateNew(const std::string& path) {
  // O_EXCL refuses any existing name, a dangling link included; O_NOFOLLOW says so twice.
  return static_cast<int>(RetryInterrupted(
      [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666); }));
}

int PosixFileSystem::SetMode(int handle, int mode) { return Result(fchmod(handle, static_cast<mode_t>(mode))); }

long PosixFileSystem::Write(int handle, const void* buffer, std::size_t size) {
  return RetryInterrupted([&] { return write(handle, buffer, size); });
}

int PosixFileSystem::Sync(int handle) { return Result(fsync(handle)); }

int PosixFileSystem::Close(int handle) { return Result(close(handle)); }

int PosixFileSystem::SetOwnerLike(int handle, const std::string& model) {
  struct stat wanted;
  struct stat now;
  if (stat(model.c_str(), &wanted) != 0 || fstat(handle, &now) != 0) return -errno;
  if (wanted.st_uid == now.st_uid && wanted.st_gid == now.st_gid) return 0;
  return Result(fchown(handle, wanted.st_uid, wanted.st_gid));
}

int PosixFileSystem::ModeOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return -errno;
  return static_cast<int>(status.st_mode & 07777);
}

int PosixFileSystem::Remove(const std::string& path) { return Result(unlink(path.c_str())); }

int PosixFileSystem::Link(const std::string& existing, const std::string& name) {
  return Result(linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, name.c_str(), 0));
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return Result(rename(from.c_str(), to.c_str()));
}

int PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(HAVE_RENAMEAT2)
  const int result = Result(renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
  return result == -ENOSYS ? -EINVAL : result;
#else
  (void)from;
  (void)to;
  return -EINVAL;
#endif
}

int PosixFileSystem::Exchange(const std::string& a, const std::string& b) {
#if defined(HAVE_RENAMEAT2) && defined(HAVE_RENAME_EXCHANGE)
  return Result(renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE));
#else
  (void)a;
  (void)b;
  return -ENOSYS;
#endif
}

int PosixFileSystem::SyncFolder(const std::string& folder) {
  const int handle = open(FolderName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return -errno;
  int result = fsync(handle) == 0 ? 0 : -errno;
  // Some file systems cannot sync a folder at all; their entries are not at risk from us.
  if (result == -EINVAL) result = 0;
  close(handle);
  return result;
}

int PosixFileSystem::CreateFolder(const std::string& path) { return Result(mkdir(path.c_str(), 0700)); }

int PosixFileSystem::LockFolder(const std::string& folder) {
  // A lock on the folder itself: fcntl's write locks would need a file open
  // for writing, and nothing that exists is ever opened so. flock's lock
  // belongs to this open folder and ends with it, a killed process included.
  const int handle = open(FolderName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return -errno;
  const long locked = RetryInterrupted([&] { return flock(handle, LOCK_EX | LOCK_NB); });
  if (locked == 0) return handle;
  close(handle);
  return locked == -EWOULDBLOCK ? -EAGAIN : static_cast<int>(locked);
}

}  // namespace tamberlyx
