#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

// A folder's entries, shared by all who read them, never changed.
using FolderEntries = std::shared_ptr<const std::vector<FolderEntry>>;

// A folder's listing: its entries, or none and the -errno of the failure.
struct FolderListing {
  FolderEntries entries;
  int error = 0;
};

// True for the answers of a disk that lacks a feature (links, permission
// bits, owners, exchanges) rather than one that failed.
inline bool DiskLacks(int result) {
  return result == -EPERM || result == -EOPNOTSUPP || result == -ENOSYS || result == -EMLINK || result == -EXDEV;
}

// What the disk says of one name.
struct FileStatus {
  EntryKind kind = EntryKind::kOther;  // what the name stands for (a link counts as kOther unless followed)
  bool link = false;                   // the name itself is a link
  std::uint64_t volume = 0;            // with `index`, which file or folder it is on this machine
  std::uint64_t index = 0;
  long names = 1;          // how many names the file has (hard links)
  long long size = 0;      // in bytes
  long long modified = 0;  // seconds since 1970, UTC
  int mode = 0;            // permission bits
};

// The disk as the storage code sees it: files and folders only. Paths are host paths (folders joined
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

  // The entries of `folder` as ReadFolder puts them, in a list that a disk
  // which keeps its listings may share with other callers.
  virtual FolderListing ShareListing(const std::string& folder) {
    auto entries = std::make_shared<std::vector<FolderEntry>>();
    const int error = ReadFolder(folder, *entries);
    if (error != 0) return {nullptr, error};
    return {std::move(entries), 0};
  }

  // The entries of `folder`, "." and ".." left out, or null when it cannot be listed.
  FolderEntries ListFolder(const std::string& folder) { return ShareListing(folder).entries; }

  // Opens a regular file (or a link to one) for reading; a handle, or -errno
  // (-EISDIR for a folder, -EINVAL for anything else that is not a file).
  virtual int OpenForReading(const std::string& path) = 0;

  // Opens a regular file for reading as OpenForReading does, but fails with
  // -ELOOP when the last part of `path` is a link.
  virtual int OpenUnlinked(const std::string& path) = 0;

  // Reads up to `size` bytes; the count read, 0 at the end, or -errno.
  virtual long Read(int handle, void* buffer, std::size_t size) = 0;

  // Moves the reading position of `handle` back to the first byte; 0 or -errno.
  virtual int Rewind(int handle) = 0;

  // Fills `status` for the name `path`, following a link at its end only
  // when `follow`; 0 or -errno.
  virtual int StatusOf(const std::string& path, bool follow, FileStatus& status) = 0;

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

  // Creates the folder `path`; 0 or -errno (-EEXIST when the name is taken).
  virtual int CreateFolder(const std::string& path) = 0;

  // Takes the lock that one save of `folder` holds at a time and the system
  // drops when the process ends; a handle that Close releases, -EAGAIN while
  // another holds it, or -ENOLCK (-EOPNOTSUPP, -ENOSYS) where the disk has none.
  virtual int LockFolder(const std::string& folder) = 0;
};

}  // namespace tamberlyx
