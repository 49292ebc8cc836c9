#pragma once

#include "storage/FileSystem.h"

namespace tamberlyx {

// The game folder the player opened in the page, as a FileSystem: a folder
// of the player's disk where the browser can write to one (edited in place),
// else the files of a folder upload, kept in the page, whose saves the page
// offers as downloads; and the page's own storage, whose paths begin with
// "page-storage:". Other paths are relative to the game folder. Every call
// waits for the browser's answer while the browser keeps running.
class WebFileSystem : public FileSystem {
 public:
  // Binds the errno numbers of this build to the page's folder.
  WebFileSystem();

  // Enters a folder inside the opened one; ".." never leads out of it.
  int EnterFolder(const std::string& folder) override;
  // "/", the opened folder's name (the browser tells no more of where it
  // is), then the folders entered.
  std::string CurrentFolder() override;
  int ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) override;
  int OpenForReading(const std::string& path) override;
  // The browser has no links: as OpenForReading.
  int OpenUnlinked(const std::string& path) override;
  long Read(int handle, void* buffer, std::size_t size) override;
  int Rewind(int handle) override;
  // The kind, the name looked up alone; the browser tells no size, time or
  // identity of its own (0, and the time now).
  int StatusOf(const std::string& path, bool follow, FileStatus& status) override;
  int CreateNew(const std::string& path) override;
  // The browser keeps no permission bits: -ENOSYS.
  int SetMode(int handle, int mode) override;
  long Write(int handle, const void* buffer, std::size_t size) override;
  // A browser's file takes its content when it is closed: 0, and the close
  // reports what the disk said.
  int Sync(int handle) override;
  // Closes a file, or releases a lock.
  int Close(int handle) override;
  // The browser keeps no owners: -EPERM.
  int SetOwnerLike(int handle, const std::string& model) override;
  // Every file reads and writes for its owner: 0644.
  int ModeOf(const std::string& path) override;
  int Remove(const std::string& path) override;
  // The browser has no links: -EPERM, so the former file is copied.
  int Link(const std::string& existing, const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  // The browser cannot refuse to replace: -EINVAL.
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  // The browser cannot swap two files: -ENOSYS.
  int Exchange(const std::string& a, const std::string& b) override;
  // The browser syncs what it wrote by itself; also where the page offers a
  // save's files as downloads.
  int SyncFolder(const std::string& folder) override;
  // A Web Lock named after the game folder and `folder`, shared by every
  // page of this origin and dropped when the page goes; -ENOLCK where the
  // browser has none, so the save takes a lock file.
  int LockFolder(const std::string& folder) override;
  // Creates a folder in the page's own storage (a folder upload makes none:
  // -ENOSYS).
  int CreateFolder(const std::string& path) override;
};

}  // namespace tamberlyx
