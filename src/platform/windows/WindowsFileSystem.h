#pragma once

#include <vector>

#include "storage/FileSystem.h"

namespace tamberlyx {

// The real disk, through Windows' own calls on UTF-16 paths of any length.
// Host paths are UTF-8 with '/' between folders; results are -errno as on
// POSIX. The read-only attribute stands for a mode without write bits.
class WindowsFileSystem : public FileSystem {
 public:
  WindowsFileSystem() = default;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;
  ~WindowsFileSystem() override;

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

 private:
  int OpenRegular(const std::string& path, unsigned long flags);
  int Keep(void* handle);
  void* HandleOf(int handle) const;

  std::vector<void*> handles_;  // by handle number; nullptr where closed
};

}  // namespace tamberlyx
