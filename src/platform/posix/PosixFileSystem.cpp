#include "platform/posix/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>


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

int PosixFileSystem::ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  const int handle = open(FolderName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return -errno;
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
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({name, KindOfListed(dirfd(listing), entry->d_name, entry->d_type)});
  }
  closedir(listing);
  if (error != 0) entries.clear();
  return error;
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

long PosixFileSystem::Read(int handle, void* buffer, std::size_t size) {
  return RetryInterrupted([&] { return read(handle, buffer, size); });
}

int PosixFileSystem::CreateNew(const std::string& path) {
  // O_EXCL refuses any existing name, a dangling link included; O_NOFOLLOW says so twice.
  return static_cast<int>(RetryInterrupted([&] {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  }));
}

int PosixFileSystem::SetMode(int handle, int mode) {
  return Result(fchmod(handle, static_cast<mode_t>(mode)));
}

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
