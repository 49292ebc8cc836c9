#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tamberlyx {

// The lock file of a save folder, where a disk's locks are files (Windows,
// and disks that refuse other locks); it lasts no longer than one save.
inline constexpr const char* kLockFileName = "TAMBERLX.LCK";

// What a name in a folder stands for; a link counts as what it points at.
enum class EntryKind { kFolder, kFile, kOther };

struct FolderEntry {
  std::string name;  // as the disk spells it
  EntryKind kind;
};

// The disk as the storage code sees it. Paths are host paths (folders joined
// with '/', "" for the current folder); results below zero are -errno.
// Handles are the file system's own small numbers.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Makes `folder` the current folder, the one that "" names and every
  // relative path starts from; 0 or -errno.
  virtual int EnterFolder(const std::string& folder) = 0;

  // The absolute name of the current folder as the system spells it, or ""
  // when the system cannot name it.
  virtual std::string CurrentFolder() = 0;

  // Puts the entries of `folder`, "." and ".." left out, in `entries`; 0, or
  // -errno when it cannot be listed.
  virtual int ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) = 0;

  // The entries of `folder`, "." and ".." left out, or nullopt when it cannot be listed.
  std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    if (ReadFolder(folder, entries) != 0) return std::nullopt;
    return entries;
  }

  // Opens a regular file (or a link to one) for reading; a handle, or -errno
  // (-EISDIR for a folder, -EINVAL for anything else that is not a file).
  virtual int OpenForReading(const std::string& path) = 0;

  // Reads up to `size` bytes; the count read, 0 at the end, or -errno.
  virtual long Read(int handle, void* buffer, std::size_t size) = 0;

  // Creates `path` for writing; fails with -EEXIST when anything, a link
  // included, already has that name, so nothing is ever written through a link.
  virtual int CreateNew(const std::string& path) = 0;

  // Gives the file open as `handle` the permission bits `mode`; 0 or -errno
  // (-ENOSYS, -EPERM or -EOPNOTSUPP where the disk keeps no such bits).
  virtual int SetMode(int handle, int mode) = 0;

  // Writes up to `size` bytes; the count written, or -errno.
  virtual long Write(int handle, const void* buffer, std::size_t size) = 0;

  // Forces the file's data to the disk; 0 or -errno.
  virtual int Sync(int handle) = 0;

  // Closes the handle, whatever the result; 0 or -errno.
  virtual int Close(int handle) = 0;

  // Gives the file open as `handle` the owner and group of the file at
  // `model`; 0 or -errno (-EPERM where the process may not set them).
  virtual int SetOwnerLike(int handle, const std::string& model) = 0;

  // The permission bits of the file at `path`, or -errno.
  virtual int ModeOf(const std::string& path) = 0;

  // Deletes the name `path` (a link itself, never what it points at); 0 or -errno.
  virtual int Remove(const std::string& path) = 0;

  // Gives the file `existing` the second name `name`, never replacing
  // anything; 0 or -errno (-EPERM or -EOPNOTSUPP where the disk has no links).
  virtual int Link(const std::string& existing, const std::string& name) = 0;

  // Renames `from` to `to`, replacing a file at `to` in one step; 0 or -errno.
  virtual int Rename(const std::string& from, const std::string& to) = 0;

  // Renames `from` to `to`, failing with -EEXIST when `to` exists; -EINVAL
  // where the disk cannot refuse to replace.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;

  // Swaps the files named `a` and `b` in one step; 0 or -errno (-ENOSYS or
  // -EINVAL where the disk cannot).
  virtual int Exchange(const std::string& a, const std::string& b) = 0;

  // Forces the folder's entries to the disk; 0 or -errno.
  virtual int SyncFolder(const std::string& folder) = 0;

  // Takes the lock that one save of `folder` holds at a time and the system
  // drops when the process ends; a handle that Close releases, -EAGAIN while
  // another holds it, or -ENOLCK (-EOPNOTSUPP, -ENOSYS) where the disk has none.
  virtual int LockFolder(const std::string& folder) = 0;
};

}  // namespace tamberlyx
