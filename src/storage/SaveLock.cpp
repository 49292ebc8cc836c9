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
         " boot " + Word(holder.process.boot) + " machine " + Word(holder.process.machine) + " since " +
         std::to_string(holder.since) + "\n";
}

std::optional<LockHolder> ReadLockFileText(const std::string& text) {
  // Whole only with its line's end: a holder still writing it has not got there.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  const std::vector<std::string> words = Words(text.substr(0, text.size() - 1));
  if (words.size() != 10 || words[0] != kHolderWord || words[2] != "process" || words[4] != "boot" ||
      words[6] != "machine" || words[8] != "since") {
    return std::nullopt;
  }
  LockHolder holder;
  long long process = 0;
  if (!ReadNumber(words[3], process) || !ReadNumber(words[9], holder.since)) return std::nullopt;
  holder.token = words[1];
  holder.process = {Unword(words[7]), Unword(words[5]), static_cast<long>(process)};
  return holder;
}

bool LockFileAbandoned(FileSystem& files, const std::optional<LockHolder>& holder, const ProcessName& self,
                       long long modified, long long now) {
  const long long age = now - modified;
  const bool old = age > kForeignLockAge.count() || age < -kForeignLockAge.count();
  if (!holder) return old;
  const ProcessName& owner = holder->process;
  if (owner.machine.empty() || owner.machine != Word(self.machine)) return old;
  // This machine booted again since: every process of the old boot is gone.
  if (!owner.boot.empty() && !self.boot.empty() && owner.boot != Word(self.boot)) return true;
  if (owner.process == self.process && !owner.boot.empty()) return true;  // a lock file this process left
  return !files.ProcessRuns(owner.process) || (owner.boot.empty() && old);
}

SaveLock::SaveLock(FileSystem& files, std::string folder) : files_(files), folder_(std::move(folder)) {}

SaveLock::~SaveLock() { Release(); }

int SaveLock::Take(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const int taken = TakeOnce();
    if (taken != -EAGAIN || std::chrono::steady_clock::now() >= deadline) return taken;
    std::this_thread::sleep_for(kPollInterval);
  }
}

int SaveLock::TakeOnce() {
  const int locked = files_.LockFolder(folder_);
  if (locked >= 0) {
    handle_ = locked;
    if (!SpellingsDiffer()) return 0;
    const int filed = TakeLockFile();
    if (filed != 0) {
      files_.Close(handle_);
      handle_ = -1;
    }
    return filed;
  }
  return RefusesLocks(locked) ? TakeLockFile() : locked;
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

int SaveLock::TakeLockFile() {
  const std::string path = JoinPath(folder_, kLockFileName);
  const std::string text = LockFileText({std::to_string(files_.RandomNumber()), files_.ThisProcess(), SecondsNow()});
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int handle = files_.CreateNew(path);
    if (handle >= 0) {
      int result = WriteAll(files_, handle, text);
      const int closed = files_.Close(handle);
      if (result == 0) result = closed;
      if (result == 0) {
        lock_file_ = path;
        text_ = text;
        return 0;
      }
      files_.Remove(path);
      return result;
    }
    if (handle != -EEXIST) return handle;
    const int removed = RemoveAbandoned(path);
    if (removed != 0) return removed;
  }
  return -EAGAIN;
}

// Removes the lock file at `path` when its holder is gone: 0, -EAGAIN while
// it is held. It is first set aside under a name of this save's own, so that
// a lock file another save made meanwhile is never the one removed.
int SaveLock::RemoveAbandoned(const std::string& path) {
  const FileContents held = ReadFileAt(files_, path);
  if (held.outcome == ReadOutcome::kFailed && held.error == -ENOENT) return 0;
  FileStatus status;
  if (const int found = files_.StatusOf(path, false, status); found != 0) return found == -ENOENT ? 0 : found;
  const std::optional<LockHolder> holder =
      held.outcome == ReadOutcome::kRead ? ReadLockFileText(held.bytes) : std::nullopt;
  if (!LockFileAbandoned(files_, holder, files_.ThisProcess(), status.modified, SecondsNow())) return -EAGAIN;
  const std::string aside = JoinPath(folder_, NewShortLivedName(files_.RandomNumber(), true));
  const int moved = files_.Rename(path, aside);
  if (moved != 0) return moved == -ENOENT ? 0 : moved;
  const FileContents set_aside = ReadFileAt(files_, aside);
  if (set_aside.outcome != held.outcome || set_aside.bytes != held.bytes) {
    // Another save's: it goes back, unless a third one has the name by now.
    if (files_.RenameNoReplace(aside, path) == -EINVAL) files_.Rename(aside, path);
    return -EAGAIN;
  }
  files_.Remove(aside);
  return 0;
}

int SaveLock::Check() {
  if (lock_file_.empty()) return 0;
  const FileContents held = ReadFileAt(files_, lock_file_);
  if (held.outcome == ReadOutcome::kRead && held.bytes == text_) return 0;
  if (held.outcome == ReadOutcome::kFailed && held.error != -ENOENT) return held.error;
  return -ENOLCK;
}

void SaveLock::Release() {
  if (handle_ >= 0) files_.Close(handle_);
  handle_ = -1;
  if (lock_file_.empty()) return;
  const std::string path = std::move(lock_file_);
  lock_file_.clear();
  // A lock file that names another save is that save's, taken over from this one.
  const FileContents held = ReadFileAt(files_, path);
  if (held.outcome == ReadOutcome::kRead && held.bytes == text_) files_.Remove(path);
}

}  // namespace tamberlyx
