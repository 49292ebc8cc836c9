// Whole-file reading on real files: a position folder (in any letter case,
// beside a file or FIFO of the same name, or behind a link) holding entries
// of every kind (files of sizes around the 32,767-byte limit, folders, links
// to files, folders, FIFOs and nowhere, FIFOs) under names that match
// player.dat in some case or nearly. ReadWholeFile must give exactly the
// bytes of the entry the lookup rules choose, and nothing when it is missing,
// not a regular file, empty or longer than 32,767 bytes; ReadFileAt must give
// each entry's bytes or say why not. Neither may create, change or leave open anything.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "platform/posix/PosixFileSystem.h"
#include "storage/WholeFile.h"

namespace {

namespace fs = std::filesystem;
using tamberlyx::fuzzing::FilledBytes;
using tamberlyx::fuzzing::FuzzInput;

void Expect(bool holds) {
  if (!holds) std::abort();
}

// The real disk below one folder: the code under test sees that folder as
// its current one, while the fuzzer keeps its own.
class RootedFileSystem : public tamberlyx::FileSystem {
 public:
  explicit RootedFileSystem(std::string root) : root_(std::move(root)) {}

  // Reading never changes the current folder, and the fuzzer's must stay.
  int EnterFolder(const std::string& /*folder*/) override { return -ENOSYS; }
  std::string CurrentFolder() override { return root_; }
  int ReadFolder(const std::string& folder, std::vector<tamberlyx::FolderEntry>& entries) override {
    return real_.ReadFolder(In(folder), entries);
  }
  int OpenForReading(const std::string& path) override { return real_.OpenForReading(In(path)); }
  int OpenUnlinked(const std::string& path) override { return real_.OpenUnlinked(In(path)); }
  long Read(int handle, void* buffer, std::size_t size) override { return real_.Read(handle, buffer, size); }
  int Rewind(int handle) override { return real_.Rewind(handle); }
  int StatusOf(const std::string& path, bool follow, tamberlyx::FileStatus& status) override {
    return real_.StatusOf(In(path), follow, status);
  }
  int CreateNew(const std::string& path) override { return real_.CreateNew(In(path)); }
  int SetMode(int handle, int mode) override { return real_.SetMode(handle, mode); }
  long Write(int handle, const void* buffer, std::size_t size) override { return real_.Write(handle, buffer, size); }
  int Sync(int handle) override { return real_.Sync(handle); }
  int Close(int handle) override { return real_.Close(handle); }
  int SetOwnerLike(int handle, const std::string& model) override { return real_.SetOwnerLike(handle, In(model)); }
  int ModeOf(const std::string& path) override { return real_.ModeOf(In(path)); }
  int Remove(const std::string& path) override { return real_.Remove(In(path)); }
  int Link(const std::string& existing, const std::string& name) override {
    return real_.Link(In(existing), In(name));
  }
  int Rename(const std::string& from, const std::string& to) override { return real_.Rename(In(from), In(to)); }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return real_.RenameNoReplace(In(from), In(to));
  }
  int Exchange(const std::string& a, const std::string& b) override { return real_.Exchange(In(a), In(b)); }
  int SyncFolder(const std::string& folder) override { return real_.SyncFolder(In(folder)); }
  int CreateFolder(const std::string& path) override { return real_.CreateFolder(In(path)); }
  int LockFolder(const std::string& folder) override { return real_.LockFolder(In(folder)); }

 private:
  std::string In(const std::string& path) const { return path.empty() ? root_ : root_ + "/" + path; }

  std::string root_;
  tamberlyx::PosixFileSystem real_;
};

// The fuzzer's own folder, made once and removed at exit.
const fs::path& WorkFolder() {
  // Never destroyed, so that the removal at exit still finds it.
  static const fs::path* const folder = [] {
    std::string pattern =
        (fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string()) + "/tamberlyx-fuzz-XXXXXX";
    Expect(mkdtemp(pattern.data()) != nullptr);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(WorkFolder(), ignored);
    });
    return new fs::path(pattern);
  }();
  return *folder;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Expect(out.good());
}

std::size_t SizeFor(FuzzInput& input) {
  static const std::size_t kSizes[] = {0,    1,    2,     53,    54,    4095,  4096,  4097,
                                       8192, 8193, 32766, 32767, 32768, 32769, 40000, 65537};
  const int choice = input.Below(20);
  if (choice < 16) return kSizes[choice];
  return static_cast<std::size_t>(input.Word() % 33000);
}

const char* const kEntryNames[] = {"player.dat",  "PLAYER.DAT", "Player.Dat", "pLAYER.DAT", "player.daT",
                                   "player.dat.", "playerdat",  "PLAYER.DA",  "desc",       "player.old"};

// The bytes each regular file was given, by its path from the work folder.
using Contents = std::map<std::string, std::string>;

// Lays out entry number `number` at `path`; `contents` learns what a regular
// file, or a link to one, holds.
void LayOutEntry(FuzzInput& input, const fs::path& root, const std::string& path, int number, Contents& contents) {
  const fs::path at = root / path;
  const std::string outside = "outside" + std::to_string(number);
  switch (input.Below(12)) {
    case 4: fs::create_directory(at); break;
    case 5: {
      const std::string bytes = FilledBytes(SizeFor(input), input.Bytes(input.Below(8)), input.Byte());
      WriteFile(root / outside, bytes);
      contents[outside] = bytes;
      contents[path] = bytes;
      fs::create_symlink((root / outside).lexically_relative(at.parent_path()), at);
      break;
    }
    case 6:
      fs::create_directory(root / outside);
      fs::create_symlink((root / outside).lexically_relative(at.parent_path()), at);
      break;
    case 7: fs::create_symlink("missing", at); break;
    case 8: fs::create_symlink(at.filename(), at); break;
    case 9: Expect(mkfifo(at.c_str(), 0600) == 0); break;
    case 10:
      Expect(mkfifo((root / outside).c_str(), 0600) == 0);
      fs::create_symlink((root / outside).lexically_relative(at.parent_path()), at);
      break;
    case 11: fs::create_symlink("/dev/null", at); break;
    default: {
      const std::string bytes = FilledBytes(SizeFor(input), input.Bytes(input.Below(8)), input.Byte());
      WriteFile(at, bytes);
      contents[path] = bytes;
    }
  }
}

// The position folder's real name ("" when there is none to put entries in).
std::string LayOutFolder(FuzzInput& input, const fs::path& root) {
  switch (input.Below(8)) {
    case 0: fs::create_directory(root / "save1"); return "save1";
    case 1: fs::create_directory(root / "SAVE1"); return "SAVE1";
    case 2: fs::create_directory(root / "Save1"); return "Save1";
    case 3: return "";
    case 4:
      WriteFile(root / "save1", "a file where the folder should be");
      fs::create_directory(root / "SAVE1");
      return "SAVE1";
    case 5:
      fs::create_directory(root / "elsewhere");
      fs::create_symlink("elsewhere", root / "save1");
      return "elsewhere";
    case 6:
      Expect(mkfifo((root / "save1").c_str(), 0600) == 0);
      fs::create_directory(root / "sAVE1");
      return "sAVE1";
    default:
      fs::create_directory(root / "SAVE1");
      fs::create_directory(root / "save1");
      return input.Byte() & 1 ? "save1" : "SAVE1";
  }
}

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// The lookup rules: in `folder`, the entry spelt as `name` if it is of the
// kind wanted, else the first in byte order that matches in another case.
std::optional<std::string> Choose(const fs::path& folder, const std::string& name, fs::file_type wanted) {
  std::optional<std::string> chosen;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string spelling = entry.path().filename().string();
    if (!SameIgnoringCase(spelling, name) || fs::status(entry.path(), error).type() != wanted) continue;
    if (spelling == name) return spelling;
    if (!chosen || spelling < *chosen) chosen = spelling;
  }
  return chosen;
}

// `text` with the case of each letter flipped where `mask` has a bit.
std::string Recased(const std::string& text, unsigned mask) {
  std::string result = text;
  for (std::size_t i = 0; i < result.size() && i < 16; ++i) {
    if (!(mask >> i & 1)) continue;
    char& c = result[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return result;
}

// Everything below `root`: each name with its kind and, for files, size and bytes.
std::string Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::file_status status = entry.symlink_status();
    std::string what = std::to_string(static_cast<int>(status.type()));
    if (status.type() == fs::file_type::regular) {
      std::ifstream in(entry.path(), std::ios::binary);
      what += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    if (status.type() == fs::file_type::symlink) what += fs::read_symlink(entry.path()).string();
    entries[entry.path().lexically_relative(root).string()] = what;
  }
  std::string joined;
  for (const auto& [name, what] : entries) joined += name + '\n' + what + '\n';
  return joined;
}

int OpenFileCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// What reading the file in `contents` (or not in it) at `path` must give.
void CheckReadAt(tamberlyx::FileSystem& files, const std::string& path, const Contents& contents) {
  const tamberlyx::FileContents read = tamberlyx::ReadFileAt(files, path);
  const auto known = contents.find(path);
  if (known == contents.end()) {
    Expect(read.outcome == tamberlyx::ReadOutcome::kFailed && read.bytes.empty());
  } else if (known->second.size() > 32767) {
    Expect(read.outcome == tamberlyx::ReadOutcome::kTooLong && read.bytes.empty());
  } else {
    Expect(read.outcome == tamberlyx::ReadOutcome::kRead && read.bytes == known->second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const fs::path root = WorkFolder() / "case";
  fs::remove_all(root);
  fs::create_directory(root);
  const std::string folder = LayOutFolder(input, root);
  Contents contents;
  std::vector<std::string> laid_out;
  if (!folder.empty()) {
    for (int count = input.Below(7); count > 0; --count) {
      const std::string path = folder + "/" + kEntryNames[input.Below(10)];
      if (fs::exists(fs::symlink_status(root / path))) continue;
      LayOutEntry(input, root, path, static_cast<int>(laid_out.size()), contents);
      laid_out.push_back(path);
    }
  }
  const std::string folder_part = Recased("save1", input.Byte());
  const std::string file_part = Recased("player.dat", static_cast<unsigned>(input.Word()));
  static const char* const kSeparators[] = {"\\", "/", "\\\\", "\\/"};
  const std::string dos_path = folder_part + kSeparators[input.Below(4)] + file_part;

  std::string expected;
  if (const auto found_folder = Choose(root, folder_part, fs::file_type::directory)) {
    if (const auto found_file = Choose(root / *found_folder, file_part, fs::file_type::regular)) {
      std::ifstream in(root / *found_folder / *found_file, std::ios::binary);
      expected.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (expected.size() > 32767) expected.clear();
    }
  }

  const std::string before = Snapshot(root);
  const int open_before = OpenFileCount();
  RootedFileSystem files(root.string());
  Expect(tamberlyx::ReadWholeFile(files, tamberlyx::DosPath(dos_path)) == expected);
  for (const std::string& path : laid_out) CheckReadAt(files, path, contents);
  CheckReadAt(files, folder.empty() ? "save1/player.dat" : folder + "/absent", contents);
  Expect(OpenFileCount() == open_before);
  Expect(Snapshot(root) == before);
  return 0;
}
