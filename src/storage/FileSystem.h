#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "console/ByteString.h"

namespace tamberlyx {

// The disk as the storage code sees it. Paths other than Resolve's argument
// are host paths as Resolve returns them; results below zero are -errno.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The host path of `dos_path` (parts split at backslashes, each found by its
  // exact spelling, else the first case-insensitive match in byte order), or
  // nullopt when a part is missing.
  virtual std::optional<std::string> Resolve(const ByteString& dos_path) = 0;

  // Opens a regular file for reading; a handle, or -errno (-EISDIR for a folder).
  virtual int OpenForReading(const std::string& path) = 0;

  // Opens `path` for writing without shortening it, creating it with `mode`
  // when missing; a handle, or -errno.
  virtual int OpenForWriting(const std::string& path, mode_t mode) = 0;

  // Reads up to `size` bytes; the count read, 0 at the end, or -errno.
  virtual long Read(int handle, void* buffer, std::size_t size) = 0;

  // Writes up to `size` bytes; the count written, or -errno.
  virtual long Write(int handle, const void* buffer, std::size_t size) = 0;

  // Forces the file's data to the disk; 0 or -errno.
  virtual int Sync(int handle) = 0;

  // Closes the handle, whatever the result; 0 or -errno.
  virtual int Close(int handle) = 0;

  // Deletes a file; 0 or -errno.
  virtual int Remove(const std::string& path) = 0;

  // Gives `from` the name `to` in the same folder, never replacing an existing
  // `to` (-EEXIST then); 0 or -errno.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;

  // Forces the folder's entries to the disk; 0 or -errno.
  virtual int SyncFolder(const std::string& folder) = 0;

  // The permission bits of the file at `path`, or -errno.
  virtual int ModeOf(const std::string& path) = 0;
};

}  // namespace tamberlyx
