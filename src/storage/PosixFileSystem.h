/*
 * Carries file work to the system by host path or open handle. Resolve turns a DOS path into a
 * host path, or nullopt; the other calls report failure as -errno. A handle from either open call
 * belongs to the caller until Close.
 */
#pragma once

#include "storage/FileSystem.h"

namespace tamberlyx {

// The real disk, through POSIX calls; interrupted calls are retried.
class PosixFileSystem : public FileSystem {
 public:
  std::optional<std::string> Resolve(const ByteString& dos_path) override;
  int OpenForReading(const std::string& path) override;
  int OpenForWriting(const std::string& path, mode_t mode) override;
  long Read(int handle, void* buffer, std::size_t size) override;
  long Write(int handle, const void* buffer, std::size_t size) override;
  int Sync(int handle) override;
  int Close(int handle) override;
  int Remove(const std::string& path) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int SyncFolder(const std::string& folder) override;
  int ModeOf(const std::string& path) override;
};

}  // namespace tamberlyx
