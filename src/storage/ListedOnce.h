#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/FileSystem.h"

namespace tamberlyx {

// A disk that lists the current folder once, and names it once, for as long
// as nothing is made, removed or renamed: the one listing of the game folder
// that a command's check, its read and its save share. Every other call goes
// to `disk` as it is; a save folder is listed afresh each time, and under
// the save's lock.
class ListedOnce : public FileSystem {
 public:
  explicit ListedOnce(FileSystem& disk) : disk_(disk) {}

  int EnterFolder(const std::string& folder) override;
  std::string CurrentFolder() override;
  int ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) override;
  FolderListing ShareListing(const std::string& folder) override;
  int OpenForReading(const std::string& path) override { return disk_.OpenForReading(path); }
  int OpenUnlinked(const std::string& path) override { return disk_.OpenUnlinked(path); }
  long Read(int handle, void* buffer, std::size_t size) override { return disk_.Read(handle, buffer, size); }
  int Rewind(int handle) override { return disk_.Rewind(handle); }
  int StatusOf(const std::string& path, bool follow, FileStatus& status) override {
    return disk_.StatusOf(path, follow, status);
  }
  int CreateNew(const std::string& path) override { return Changes(disk_.CreateNew(path)); }
  int SetMode(int handle, int mode) override { return disk_.SetMode(handle, mode); }
  long Write(int handle, const void* buffer, std::size_t size) override { return disk_.Write(handle, buffer, size); }
  int Sync(int handle) override { return disk_.Sync(handle); }
  int Close(int handle) override { return disk_.Close(handle); }
  int SetOwnerLike(int handle, const std::string& model) override { return disk_.SetOwnerLike(handle, model); }
  int ModeOf(const std::string& path) override { return disk_.ModeOf(path); }
  int Remove(const std::string& path) override { return Changes(disk_.Remove(path)); }
  int Link(const std::string& existing, const std::string& name) override {
    return Changes(disk_.Link(existing, name));
  }
  int Rename(const std::string& from, const std::string& to) override { return Changes(disk_.Rename(from, to)); }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return Changes(disk_.RenameNoReplace(from, to));
  }
  int Exchange(const std::string& a, const std::string& b) override { return Changes(disk_.Exchange(a, b)); }
  int SyncFolder(const std::string& folder) override { return disk_.SyncFolder(folder); }
  int CreateFolder(const std::string& path) override { return Changes(disk_.CreateFolder(path)); }
  int LockFolder(const std::string& folder) override { return disk_.LockFolder(folder); }

 private:
  // Forgets the listing once a call may have changed a name; `result` as it is.
  int Changes(int result) {
    listing_.reset();
    return result;
  }

  FileSystem& disk_;
  FolderEntries listing_;               // the current folder's, while it holds
  std::optional<std::string> current_;  // the current folder's name
};

}  // namespace tamberlyx
