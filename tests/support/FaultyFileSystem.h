#pragma once

#include <set>
#include <string>
#include <vector>

#include "storage/PosixFileSystem.h"

namespace tamberlyx::testing {

// The real disk, except that call number `fail_at` (counting open, read,
// write, fsync, close, unlink, rename and stat calls from 1) fails with
// `error` without doing anything; 0 fails nothing. Writes can be cut short.
class FaultyFileSystem : public FileSystem {
 public:
  int fail_at = 0;
  int error = 5;  // EIO
  std::size_t longest_write = 0;  // 0: writes are whole
  int calls = 0;
  std::vector<std::string> log;
  std::set<int> open_handles;

  std::optional<std::string> Resolve(const ByteString& dos_path) override { return real_.Resolve(dos_path); }

  int OpenForReading(const std::string& path) override {
    if (Fails("open " + path)) return -error;
    return Opened(real_.OpenForReading(path));
  }
  int OpenForWriting(const std::string& path, mode_t mode) override {
    if (Fails("open-write " + path)) return -error;
    return Opened(real_.OpenForWriting(path, mode));
  }
  long Read(int handle, void* buffer, std::size_t size) override {
    if (Fails("read")) return -error;
    return real_.Read(handle, buffer, size);
  }
  long Write(int handle, const void* buffer, std::size_t size) override {
    if (Fails("write")) return -error;
    if (longest_write != 0 && size > longest_write) size = longest_write;
    return real_.Write(handle, buffer, size);
  }
  int Sync(int handle) override { return Fails("fsync") ? -error : real_.Sync(handle); }
  int Close(int handle) override {
    open_handles.erase(handle);
    // A failing close still closes, as close(2) does.
    const int result = real_.Close(handle);
    return Fails("close") ? -error : result;
  }
  int Remove(const std::string& path) override { return Fails("unlink " + path) ? -error : real_.Remove(path); }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return Fails("rename " + from + " " + to) ? -error : real_.RenameNoReplace(from, to);
  }
  int SyncFolder(const std::string& folder) override {
    return Fails("fsync-folder " + folder) ? -error : real_.SyncFolder(folder);
  }
  int ModeOf(const std::string& path) override { return Fails("stat " + path) ? -error : real_.ModeOf(path); }

 private:
  bool Fails(const std::string& call) {
    ++calls;
    const bool fails = calls == fail_at;
    log.push_back((fails ? "FAIL " : "") + call);
    return fails;
  }
  int Opened(int handle) {
    if (handle >= 0) open_handles.insert(handle);
    return handle;
  }

  PosixFileSystem real_;
};

}  // namespace tamberlyx::testing
