#pragma once

#include <string>

#include "storage/FileSystem.h"

namespace tamberlyx {

// The kind of the name `name` listed in the open folder `folder` with the
// type `type` (a dirent's d_type); links and names of unknown type are
// looked up, and one that leads nowhere is kOther.
EntryKind KindOfListed(int folder, const char* name, unsigned char type);

// The real disk, through POSIX calls; interrupted calls are retried.
class PosixFileSystem : public FileSystem {
 public:
  int EnterFolder(const std::string& folder) override;
  std::string CurrentFolder() override;
  int ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) override;
  int OpenForReading(const std::string& path) override;
  int OpenUnlinked(const std::string& path) override;
  long Read(int handle, void* buffer, std::size_t size) override;
  int Rewind(int handle) override;
  int StatusOf(const std::string& path, bool follow, FileStatus& status) override;
  int CreateNew(const std::string& path) override;
  int SetMode(int handle, int mode) override;
  long Write(int handle, const void* buffer, std::size_t size) override;
  int Sync(int handle) override;
  int Close(int handle) override;
  int SetOwnerLike(int handle, const std::string& model) override;
  int ModeOf(const std::string& path) override;
  int Remove(const std::string& path) override;
  int Link(const std::string& existing, const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Exchange(const std::string& a, const std::string& b) override;
  int SyncFolder(const std::string& folder) override;
  int CreateFolder(const std::string& path) override;
  int LockFolder(const std::string& folder) override;
};

}  // namespace tamberlyx
