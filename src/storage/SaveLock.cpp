#include "storage/SaveLock.h"

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

#include "storage/SavePaths.h"
#include "storage/ShortLivedFiles.h"
#include "storage/WholeFile.h"

namespace tamberlyx {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};
constexpr const char* kHolderWord = "Tamberlyx-save";

// True for the answers of a disk that keeps no locks of its own.
bool RefusesLocks(int result) {
  return result == -ENOLCK || result == -EOPNOTSUPP || result == -ENOSYS || result == -EINVAL;
}

LockResult DiskFailed(int error) { return {LockOutcome::kDiskFailed, error < 0 ? error : -EIO}; }

long long SecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A word of the lock file's text: what a machine or boot is called, with
// blanks and control bytes, which would split the line, as '_'; "-" for none.
std::string Word(const std::string& text) {
  if (text.empty()) return "-";
  std::string word = text;
  for (char& c : word) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) c = '_';
  }
  return word;
}

std::string Unword(const std::string& word) { return word == "-" ? "" : word; }

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  words.push_back(word);
  return words;
}

bool ReadNumber(const std::string& word, long long& number) {
  if (word.empty() || word.size() > 18) return false;
  number = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::string LockFileText(const LockHolder& holder) {
  return std::string(kHolderWord) + " " + Word(holder.token) + " process " + std::to_string(holder.process.process) +
         " started " + std::to_string(holder.process.started) + " boot " + Word(holder.process.boot) + " machine " +
         Word(holder.process.machine) + " since " + std::to_string(holder.since) + "\n";
}

std::optional<LockHolder> ReadLockFileText(const std::string& text) {
  // Whole only with its line's end: a holder still writing it has not got there.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  std::vector<std::string> words = Words(text.substr(0, text.size() - 1));
  long long started = 0;
  // Earlier releases named no start time: "process N boot B ...".
  if (words.size() == 12 && words[4] == "started") {
    if (!ReadNumber(words[5], started)) return std::nullopt;
    words.erase(words.begin() + 4, words.begin() + 6);
  }
  if (words.size() != 10 || words[0] != kHolderWord || words[2] != "process" || words[4] != "boot" ||
      words[6] != "machine" || words[8] != "since") {
    return std::nullopt;
  }
  LockHolder holder;
  long long process = 0;
  if (!ReadNumber(words[3], process) || !ReadNumber(words[9], holder.since)) return std::nullopt;
  holder.token = words[1];
  holder.process = {Unword(words[7]), Unword(words[5]), static_cast<long>(process), started};
  return holder;
}

bool LockFileAbandoned(Machine& machine, const LockFileFound& found, const ProcessName& self, long long now) {
  if (found.kind != EntryKind::kFile) return false;
  const long long age = now - found.modified;
  if (!found.holder) return age >= kUnwrittenLockAge.count();
  const bool old = age >= kForeignLockAge.count();
  const ProcessName& owner = found.holder->process;
  if (owner.machine.empty() || owner.machine != Word(self.machine)) return old;
  // This machine booted again since: every process of the old boot is gone.
  if (!owner.boot.empty() && !self.boot.empty() && owner.boot != Word(self.boot)) return true;
  // A lock file this process left, or one of an earlier process of its number.
  if (owner.process == self.process && !owner.boot.empty()) return true;
  if (!machine.ProcessRuns(owner.process, owner.started)) return true;
  // With no start time to tell a reused number by, nor a boot, age decides.
  return (owner.started == 0 || owner.boot.empty()) && old;
}

SaveLock::SaveLock(FileSystem& files, Machine& machine, std::string folder)
    : files_(files), machine_(machine), folder_(std::move(folder)) {}

SaveLock::~SaveLock() { Release(); }

LockResult SaveLock::Take(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const LockResult taken = TakeOnce();
    if (taken.outcome != LockOutcome::kHeld || std::chrono::steady_clock::now() >= deadline) return taken;
    std::this_thread::sleep_for(kPollInterval);
  }
}

LockResult SaveLock::TakeOnce() {
  const int locked = files_.LockFolder(folder_);
  if (locked >= 0) {
    handle_ = locked;
    if (!SpellingsDiffer()) return {};
    const LockResult filed = TakeLockFile();
    if (!filed.Done()) {
      files_.Close(handle_);
      handle_ = -1;
    }
    return filed;
  }
  if (locked == -EAGAIN) return {LockOutcome::kHeld};
  return RefusesLocks(locked) ? TakeLockFile() : DiskFailed(locked);
}

// Where the folder's name in the other case reaches another identity, the
// disk's lock depends on the spelling of the path, and a second save through
// another spelling would not meet it.
bool SaveLock::SpellingsDiffer() {
  const std::string name = NameOf(folder_);
  const std::string turned = OtherCase(name);
  if (turned == name) return false;
  FileStatus here;
  FileStatus there;
  if (files_.StatusOf(folder_, true, here) != 0) return false;
  if (files_.StatusOf(JoinPath(FolderOf(folder_), turned), true, there) != 0) return false;
  return here.volume != there.volume || here.index != there.index;
}

// The lock file is written whole and synced under a name of this save's
// own, then put in place without replacing: a TAMBERLX.LCK that does not
// name its holder whole is never a running save's.
LockResult SaveLock::TakeLockFile() {
  const std::string path = JoinPath(folder_, kLockFileName);
  const ProcessName self = machine_.ThisProcess();
  const std::string text = LockFileText({std::to_string(machine_.RandomNumber()), self, SecondsNow()});
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string written;
    const int result = WriteShortLivedFile(files_, machine_, folder_, true, text, nullptr, written);
    if (result != 0) return DiskFailed(result);
    const int placed = RenameWithoutReplacing(files_, written, path);
    if (placed == 0) {
      lock_file_ = path;
      text_ = text;
      return {};
    }
    files_.Remove(written);
    // Gone before it was placed: a save holding the lock took it for a dead save's file.
    if (placed == -ENOENT) continue;
    if (placed != -EEXIST) return DiskFailed(placed);
    const LockResult removed = RemoveAbandoned(path);
    if (!removed.Done()) return removed;
  }
  return {LockOutcome::kHeld};
}

namespace {

// The text of a lock file as read, nullopt when it cannot be read.
std::optional<std::string> TextOf(const FileContents& read) {
  if (read.outcome != ReadOutcome::kRead) return std::nullopt;
  return read.bytes;
}

}  // namespace

SaveLock::Examined SaveLock::Examine(const std::string& path) {
  FileStatus status;
  if (const int looked = files_.StatusOf(path, false, status); looked != 0) {
    return {std::nullopt, std::nullopt, looked == -ENOENT ? 0 : looked};
  }
  LockFileFound found;
  found.kind = status.link ? EntryKind::kOther : status.kind;
  found.modified = status.modified;
  if (found.kind != EntryKind::kFile) return {found, std::nullopt};
  const FileContents held = ReadUnlinkedFile(files_, path);
  if (held.outcome == ReadOutcome::kFailed && held.error == -ENOENT) return {};
  Examined examined{found, TextOf(held)};
  if (examined.text) examined.found->holder = ReadLockFileText(*examined.text);
  return examined;
}

// Removes the lock file at `path` when its holder is gone. It is first set
// aside under a name of this save's own and read again there, so that a
// lock file another save put in place meanwhile is never the one removed.
LockResult SaveLock::RemoveAbandoned(const std::string& path) {
  const Examined examined = Examine(path);
  if (!examined.found) return examined.error == 0 ? LockResult{} : DiskFailed(examined.error);
  const LockFileFound& found = *examined.found;
  found_ = found;
  // A folder, a link or a device of that name is never removed nor followed.
  if (found.kind != EntryKind::kFile) return {LockOutcome::kNotAFile};
  if (!LockFileAbandoned(machine_, found, machine_.ThisProcess(), SecondsNow())) return {LockOutcome::kHeld};
  const std::string aside = JoinPath(folder_, NewShortLivedName(machine_.RandomNumber(), true));
  const int moved = files_.Rename(path, aside);
  if (moved != 0) return moved == -ENOENT ? LockResult{} : DiskFailed(moved);
  // An unreadable one stays unreadable where it was set aside, and is the same file.
  if (TextOf(ReadUnlinkedFile(files_, aside)) != examined.text) {
    // Another save's: it goes back, unless a third one has the name by now.
    if (RenameWithoutReplacing(files_, aside, path) != 0) files_.Remove(aside);
    return {LockOutcome::kHeld};
  }
  files_.Remove(aside);
  return {};
}

LockResult SaveLock::Check() {
  if (lock_file_.empty()) return {};
  const FileContents held = ReadUnlinkedFile(files_, lock_file_);
  if (held.outcome == ReadOutcome::kRead && held.bytes == text_) return {};
  if (held.outcome == ReadOutcome::kFailed && held.error != -ENOENT) return DiskFailed(held.error);
  found_ = Examine(lock_file_).found;
  return {LockOutcome::kTakenOver};
}

void SaveLock::Release() {
  if (handle_ >= 0) files_.Close(handle_);
  handle_ = -1;
  if (lock_file_.empty()) return;
  const std::string path = std::move(lock_file_);
  lock_file_.clear();
  // A lock file that names another save is that save's, taken over from this one.
  const FileContents held = ReadUnlinkedFile(files_, path);
  if (held.outcome == ReadOutcome::kRead && held.bytes == text_) files_.Remove(path);
}

}  // namespace tamberlyx
