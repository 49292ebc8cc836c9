#pragma once

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/HostFileSystem.h"

namespace tamberlyx::testing {

// The real disk, with faults on demand. Every call counts, from 1:
// - call `fail_at` fails with `error` and does nothing (0: none fails);
// - from call `stop_at` on, every call does nothing and fails, as if the
//   process had been killed there (0: never);
// - `refuse_links`, `refuse_no_replace`, `refuse_modes`, `refuse_exchange`
//   and `refuse_locks` make it a disk without hard links, no-replace renames,
//   permission bits, exchanges or locks (FAT, exFAT); `link_error` is what a
//   refused link gives;
// - `longest_write` cuts writes short; `writes_take_nothing` makes every
//   write return 0;
// GiveToStateOwner, which the state folder of tests calls, counts as a call too.
class FaultyFileSystem : public FileSystem {
 public:
  int fail_at = 0;
  int error = EIO;
  int stop_at = 0;
  bool refuse_links = false;
  bool refuse_no_replace = false;
  bool refuse_modes = false;
  bool refuse_exchange = false;
  bool refuse_locks = false;
  int link_error = EPERM;
  std::size_t longest_write = 0;  // 0: writes are whole
  bool writes_take_nothing = false;

  int calls = 0;
  std::vector<std::string> log;
  std::set<int> open_handles;
  std::function<void(const std::string& call)> before_call;  // runs before each call, with its log line

  int EnterFolder(const std::string& folder) override {
    return Fails("chdir " + folder) ? -error : real_.EnterFolder(folder);
  }
  std::string CurrentFolder() override { return Fails("getcwd") ? "" : real_.CurrentFolder(); }
  int ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries) override {
    entries.clear();
    return Fails("list " + folder) ? -error : real_.ReadFolder(folder, entries);
  }
  int OpenForReading(const std::string& path) override {
    if (Fails("open " + path)) return -error;
    return Opened(real_.OpenForReading(path));
  }
  int OpenUnlinked(const std::string& path) override {
    if (Fails("open-nofollow " + path)) return -error;
    return Opened(real_.OpenUnlinked(path));
  }
  int Rewind(int handle) override { return Fails("rewind") ? -error : real_.Rewind(handle); }
  int StatusOf(const std::string& path, bool follow, FileStatus& status) override {
    return Fails("stat " + path) ? -error : real_.StatusOf(path, follow, status);
  }
  // Gives `path` to the user whose state this process keeps, as the real state folder does.
  int GiveToStateOwner(const std::string& path) {
    return Fails("chown-state " + path) ? -error : HostStatePlace().GiveToOwner(path);
  }
  long Read(int handle, void* buffer, std::size_t size) override {
    if (Fails("read")) return -error;
    return real_.Read(handle, buffer, size);
  }
  int CreateNew(const std::string& path) override {
    if (Fails("create " + path)) return -error;
    return Opened(real_.CreateNew(path));
  }
  int SetMode(int handle, int mode) override {
    if (Fails("chmod")) return -error;
    return refuse_modes ? -ENOSYS : real_.SetMode(handle, mode);
  }
  long Write(int handle, const void* buffer, std::size_t size) override {
    if (Fails("write")) return -error;
    if (writes_take_nothing) return 0;
    if (longest_write != 0 && size > longest_write) size = longest_write;
    return real_.Write(handle, buffer, size);
  }
  int Sync(int handle) override { return Fails("fsync") ? -error : real_.Sync(handle); }
  int Close(int handle) override {
    // A killed process closes nothing; a failing close still closes, as close(2) does.
    if (Stopped()) {
      Fails("close");
      return -error;
    }
    open_handles.erase(handle);
    const int result = real_.Close(handle);
    return Fails("close") ? -error : result;
  }
  int SetOwnerLike(int handle, const std::string& model) override {
    return Fails("chown") ? -error : real_.SetOwnerLike(handle, model);
  }
  int ModeOf(const std::string& path) override { return Fails("stat " + path) ? -error : real_.ModeOf(path); }
  int Remove(const std::string& path) override { return Fails("unlink " + path) ? -error : real_.Remove(path); }
  int Link(const std::string& existing, const std::string& name) override {
    if (Fails("link " + existing + " " + name)) return -error;
    return refuse_links ? -link_error : real_.Link(existing, name);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Fails("rename " + from + " " + to) ? -error : real_.Rename(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    if (Fails("rename-noreplace " + from + " " + to)) return -error;
    return refuse_no_replace ? -EINVAL : real_.RenameNoReplace(from, to);
  }
  int Exchange(const std::string& a, const std::string& b) override {
    if (Fails("exchange " + a + " " + b)) return -error;
    return refuse_exchange ? -EINVAL : real_.Exchange(a, b);
  }
  int SyncFolder(const std::string& folder) override {
    return Fails("fsync-folder " + folder) ? -error : real_.SyncFolder(folder);
  }
  int CreateFolder(const std::string& path) override {
    return Fails("mkdir " + path) ? -error : real_.CreateFolder(path);
  }
  int LockFolder(const std::string& folder) override {
    if (Fails("lock " + folder)) return -error;
    return refuse_locks ? -ENOLCK : Opened(real_.LockFolder(folder));
  }

  // Closes what a stopped run left open, as the end of a killed process would.
  void CloseLeftovers() {
    for (int handle : open_handles) real_.Close(handle);
    open_handles.clear();
  }

 private:
  bool Stopped() const { return stop_at != 0 && calls + 1 >= stop_at; }
  bool Fails(const std::string& call) {
    ++calls;
    if (before_call) before_call(call);
    const bool fails = calls == fail_at || (stop_at != 0 && calls >= stop_at);
    log.push_back((fails ? "FAIL " : "") + call);
    return fails;
  }
  int Opened(int handle) {
    if (handle >= 0) open_handles.insert(handle);
    return handle;
  }

  HostFileSystem real_;
};

}  // namespace tamberlyx::testing
