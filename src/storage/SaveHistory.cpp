#include "storage/SaveHistory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "console/NumberText.h"
#include "storage/SavePaths.h"
#include "storage/ShortLivedFiles.h"

namespace tamberlyx {

namespace {

constexpr std::size_t kReadableLength = 40;
constexpr const char* kCopySuffix = ".dat";
constexpr int kOrderTries = 50;
constexpr int kFolderNames = 4;
// How old a short-lived file of the game's history folder must be before a
// save takes it for a dead save's: saves of two positions may name the game
// at once, and neither holds the other's lock.
constexpr long long kLeftoverAge = 60;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// FNV-1a, 64 bits: the same on every platform.
std::uint64_t PathHash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// True when `path` is a folder of its own, no link.
int CheckFolder(FileSystem& files, const std::string& path) {
  FileStatus status;
  if (const int found = files.StatusOf(path, false, status); found != 0) return found;
  if (status.link) return -ELOOP;
  return status.kind == EntryKind::kFolder ? 0 : -ENOTDIR;
}

// The folders that got a new name (a folder made in them, the game named),
// each synced once before the history keeps a copy: a power cut could lose
// a new name that is not on the disk.
class UnsyncedFolders {
 public:
  void Add(const std::string& folder) {
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) folders_.push_back(folder);
  }

  // Syncs each folder added; 0 or the first failure's -errno.
  int Sync(FileSystem& files) {
    for (const std::string& folder : folders_) {
      if (const int synced = files.SyncFolder(folder); synced != 0) return synced;
    }
    folders_.clear();
    return 0;
  }

 private:
  std::vector<std::string> folders_;
};

// Creates `folder` (and, above the state folder, whichever folders are
// missing), each given to the state folder's user and its parent added to
// `unsynced`; `own` says that the folder, once there, must be a folder of
// its own and no link. 0 or -errno.
int MakeFolder(const Storage& storage, const std::string& folder, bool own, UnsyncedFolders& unsynced) {
  FileSystem& files = storage.files;
  // Most often the folder is there already: one look, and nothing is made.
  if (own) {
    const int there = CheckFolder(files, folder);
    if (there != -ENOENT) return there;
  }
  int made = files.CreateFolder(folder);
  if (made == -ENOENT) {
    const std::string parent = FolderOf(folder);
    if (parent.empty() || parent == folder) return made;
    if (const int above = MakeFolder(storage, parent, false, unsynced); above != 0) return above;
    made = files.CreateFolder(folder);
  }
  if (made == 0) {
    // A new folder's name is in its parent's entries.
    const int given = storage.state.GiveToOwner(folder);
    if (given != 0) return given;
    unsynced.Add(FolderOf(folder));
    return 0;
  }
  if (made != -EEXIST) return made;
  return own ? CheckFolder(files, folder) : 0;
}

std::string PositionFolder(const std::string& history, int position) {
  return JoinPath(history, "save" + std::to_string(position));
}

// The game folder a history folder's game-folder file names, in `game`:
// its text without the line's end, "" when there is no such file yet. 0, or
// -errno when it cannot be read; a text not ending its line names no game
// this program could be in ("\n").
int GameOf(FileSystem& files, const std::string& history, std::string& game) {
  game.clear();
  const FileContents named = ReadUnlinkedFile(files, JoinPath(history, kGameFolderFileName));
  if (named.outcome == ReadOutcome::kFailed) return named.error == -ENOENT ? 0 : named.error;
  if (named.outcome != ReadOutcome::kRead || named.bytes.empty() || named.bytes.back() != '\n') {
    game = "\n";
    return 0;
  }
  game = named.bytes.substr(0, named.bytes.size() - 1);
  return 0;
}

// Writes the game-folder file of a new history folder: whole, then named,
// the history folder added to `unsynced`.
int NameGame(const Storage& storage, const std::string& history, const std::string& game, UnsyncedFolders& unsynced) {
  FileSystem& files = storage.files;
  std::string written;
  int result = WriteShortLivedFile(files, storage.machine, history, false, game + "\n", nullptr, written);
  if (result == 0) result = storage.state.GiveToOwner(written);
  if (result == 0) result = RenameWithoutReplacing(files, written, JoinPath(history, kGameFolderFileName));
  if (result != 0 && !written.empty()) files.Remove(written);
  if (result == -EEXIST) return 0;
  if (result == 0) unsynced.Add(history);
  return result;
}

// Removes the short-lived files a save that died left in the game's history
// folder `history`, once they are old enough to be no running save's.
void RemoveOldLeftovers(FileSystem& files, const std::string& history) {
  const FolderEntries entries = files.ListFolder(history);
  if (!entries) return;
  const long long now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const FolderEntry& entry : *entries) {
    if (entry.kind != EntryKind::kFile || !IsShortLivedName(entry.name)) continue;
    FileStatus status;
    const std::string path = JoinPath(history, entry.name);
    if (files.StatusOf(path, false, status) == 0 && !status.link && now - status.modified >= kLeftoverAge) {
      files.Remove(path);
    }
  }
}

bool ReadWholeNumber(std::string_view text, long long& number) {
  if (text.empty() || text.size() > 15) return false;
  number = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

// The kept copy named `name` in `folder`: "STAMP.dat" as earlier releases
// named them, or "STAMP-ORDER-SIZE.dat"; nullopt for a name of any other form.
std::optional<KeptCopy> CopyNamed(const std::string& folder, const std::string& name) {
  const std::string suffix = kCopySuffix;
  if (!name.ends_with(suffix)) return std::nullopt;
  const std::string stem = name.substr(0, name.size() - suffix.size());
  const std::size_t stamp_length = HistoryStamp({}).size();
  if (stem.size() < stamp_length || !IsHistoryStamp(stem.substr(0, stamp_length))) return std::nullopt;
  KeptCopy copy{stem.substr(0, stamp_length), JoinPath(folder, name)};
  if (stem.size() == stamp_length) return copy;
  const std::string_view rest = std::string_view(stem).substr(stamp_length);
  const std::size_t cut = rest.find('-', 1);
  long long order = 0;
  if (rest[0] != '-' || cut == std::string_view::npos || !ReadWholeNumber(rest.substr(1, cut - 1), order) ||
      !ReadWholeNumber(rest.substr(cut + 1), copy.size) || order == 0) {
    return std::nullopt;
  }
  copy.order = static_cast<long>(order);
  return copy;
}

// The kept copies in `folder`, the last kept first, and in `leftovers` the
// short-lived files of keeps that died; names of any other form are left alone.
std::vector<KeptCopy> CopiesIn(FileSystem& files, const std::string& folder, std::vector<std::string>* leftovers) {
  std::vector<KeptCopy> copies;
  const FolderEntries entries = files.ListFolder(folder);
  if (!entries) return copies;
  for (const FolderEntry& entry : *entries) {
    if (entry.kind != EntryKind::kFile) continue;
    if (leftovers != nullptr && IsShortLivedName(entry.name)) leftovers->push_back(JoinPath(folder, entry.name));
    if (std::optional<KeptCopy> copy = CopyNamed(folder, entry.name)) copies.push_back(std::move(*copy));
  }
  std::sort(copies.begin(), copies.end(), [](const KeptCopy& a, const KeptCopy& b) {
    return a.order != b.order ? a.order > b.order : a.when > b.when;
  });
  return copies;
}

// The name of the copy kept at `now`, `order`-th of its position, of `size` bytes.
std::string CopyName(std::chrono::system_clock::time_point now, long order, std::size_t size) {
  return HistoryStamp(now) + "-" + std::to_string(order) + "-" + std::to_string(size) + kCopySuffix;
}

FolderFound StateFolder(const Storage& storage, bool make, UnsyncedFolders& unsynced);

// This game's history folder, made and named when `make` (the folders with
// new names in `unsynced`).
FolderFound GameHistory(const Storage& storage, bool make, UnsyncedFolders& unsynced) {
  FileSystem& files = storage.files;
  if (storage.state.Folder().empty()) return {"", -ENOENT};
  const std::string game = files.CurrentFolder();
  if (game.empty()) return {"", -ENOENT};
  FolderFound state = StateFolder(storage, make, unsynced);
  if (state.path.empty()) return state;
  const std::string name = HistoryFolderName(game);
  for (int i = 1; i <= kFolderNames; ++i) {
    std::string folder = JoinPath(state.path, i == 1 ? name : name + "-" + std::to_string(i));
    if (const int checked = make ? MakeFolder(storage, folder, true, unsynced) : CheckFolder(files, folder);
        checked != 0) {
      return {"", checked};
    }
    std::string named;
    if (const int read = GameOf(files, folder, named); read != 0) return {"", read};
    if (make && named.empty()) {
      if (const int written = NameGame(storage, folder, game, unsynced); written != 0) return {"", written};
      // Another save may have named it first.
      if (const int read = GameOf(files, folder, named); read != 0) return {"", read};
    }
    if (named == game) return {folder};
    // A folder not named yet holds nothing; one of another game's path, the next name.
    if (named.empty()) return {"", -ENOENT};
  }
  return {"", -EEXIST};
}

// The program's state folder, as ProgramStateFolder finds or makes it, the
// folders with new names in `unsynced`.
FolderFound StateFolder(const Storage& storage, bool make, UnsyncedFolders& unsynced) {
  const std::string state = storage.state.Folder();
  if (state.empty()) return {"", -ENOENT};
  // Each folder between the home and the state folder is looked at without
  // following a link, and made where missing: none of them may lead elsewhere.
  std::string home = storage.state.Home();
  while (home.size() > 1 && IsSeparator(home.back())) home.pop_back();
  std::size_t at =
      home.empty() || !state.starts_with(home) || state.size() <= home.size() || !IsSeparator(state[home.size()])
          ? state.size()
          : home.size() + 1;
  for (;; ++at) {
    at = state.find_first_of("/\\", at);
    const std::string folder = at == std::string::npos ? state : state.substr(0, at);
    const int error = make ? MakeFolder(storage, folder, true, unsynced) : CheckFolder(storage.files, folder);
    if (error != 0) return {"", error};
    if (at == std::string::npos) return {state};
  }
}

}  // namespace

FolderFound ProgramStateFolder(const Storage& storage, bool make) {
  UnsyncedFolders unsynced;
  FolderFound state = StateFolder(storage, make, unsynced);
  if (state.path.empty()) return state;
  if (const int synced = unsynced.Sync(storage.files); synced != 0) return {"", synced};
  return state;
}

std::string HistoryFolderName(const std::string& game_folder) {
  std::string last = game_folder;
  while (!last.empty() && IsSeparator(last.back())) last.pop_back();
  const std::size_t cut = last.find_last_of("/\\");
  if (cut != std::string::npos) last = last.substr(cut + 1);
  std::string readable;
  for (char c : last) {
    if (readable.size() == kReadableLength) break;
    readable += IsPlain(c) ? c : '_';
  }
  if (readable.empty() || readable.find_first_not_of('.') == std::string::npos) readable = "game";
  return readable + "-" + PaddedHex(PathHash(game_folder), 16);
}

std::string HistoryFolder(const Storage& storage) {
  const std::string state = storage.state.Folder();
  if (state.empty()) return "";
  const std::string game = storage.files.CurrentFolder();
  if (game.empty()) return "";
  UnsyncedFolders unsynced;
  const std::string found = GameHistory(storage, false, unsynced).path;
  return found.empty() ? JoinPath(state, HistoryFolderName(game)) : found;
}

std::string HistoryStamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto instant = floor<milliseconds>(when);
  const auto day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  return PaddedDecimal(static_cast<int>(date.year()), 4) + PaddedDecimal(static_cast<unsigned>(date.month()), 2) +
         PaddedDecimal(static_cast<unsigned>(date.day()), 2) + "T" + PaddedDecimal(time.hours().count(), 2) +
         PaddedDecimal(time.minutes().count(), 2) + PaddedDecimal(time.seconds().count(), 2) + "." +
         PaddedDecimal(time.subseconds().count(), 3) + "Z";
}

bool IsHistoryStamp(const std::string& text) {
  constexpr std::string_view kForm = "ddddddddTdddddd.dddZ";
  if (text.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    if (kForm[i] == 'd' ? !IsDigit(text[i]) : text[i] != kForm[i]) return false;
  }
  return true;
}

int KeepReplacedFile(const Storage& storage, int position, const ByteString& replaced,
                     std::chrono::system_clock::time_point now) {
  if (replaced.empty()) return 0;
  FileSystem& files = storage.files;
  UnsyncedFolders unsynced;
  const FolderFound found = GameHistory(storage, true, unsynced);
  if (found.path.empty()) return found.error;
  const std::string& history = found.path;
  RemoveOldLeftovers(files, history);
  const std::string folder = PositionFolder(history, position);
  if (const int made = MakeFolder(storage, folder, true, unsynced); made != 0) return made;
  // The game's name and the position's folder, new in the game's history folder, reach the disk at once.
  if (const int synced = unsynced.Sync(files); synced != 0) return synced;
  // The position's save holds its lock: a short-lived file here is a dead keep's.
  std::vector<std::string> leftovers;
  const std::vector<KeptCopy> copies = CopiesIn(files, folder, &leftovers);
  for (const std::string& leftover : leftovers) files.Remove(leftover);
  if (!copies.empty()) {
    const FileContents newest = ReadKeptCopy(files, copies.front());
    if (newest.outcome == ReadOutcome::kRead && newest.bytes == replaced) return 0;
  }
  std::string written;
  int result = WriteShortLivedFile(files, storage.machine, folder, false, replaced, nullptr, written);
  if (result == 0) result = storage.state.GiveToOwner(written);
  if (result != 0) {
    if (!written.empty()) files.Remove(written);
    return result;
  }
  const long order = copies.empty() ? 1 : std::max(copies.front().order, 0L) + 1;
  result = -EEXIST;
  for (int i = 0; i < kOrderTries && result == -EEXIST; ++i) {
    result = RenameWithoutReplacing(files, written, JoinPath(folder, CopyName(now, order + i, replaced.size())));
  }
  if (result != 0) {
    files.Remove(written);
    return result;
  }
  if (const int synced = files.SyncFolder(folder); synced != 0) return synced;
  // The copy just kept is the last in the order, and never among those that go.
  for (std::size_t i = kKeptPerPosition - 1; i < copies.size(); ++i) files.Remove(copies[i].path);
  return 0;
}

std::vector<KeptCopy> KeptCopies(const Storage& storage, int position) {
  UnsyncedFolders unsynced;
  const std::string history = GameHistory(storage, false, unsynced).path;
  if (history.empty()) return {};
  const std::string folder = PositionFolder(history, position);
  if (CheckFolder(storage.files, folder) != 0) return {};
  return CopiesIn(storage.files, folder, nullptr);
}

FileContents ReadKeptCopy(FileSystem& files, const KeptCopy& copy) {
  FileContents kept = ReadUnlinkedFile(files, copy.path);
  if (kept.outcome != ReadOutcome::kRead || copy.size < 0) return kept;
  const auto size = static_cast<long long>(kept.bytes.size());
  if (size == copy.size) return kept;
  return size > copy.size ? FileContents{ReadOutcome::kTooLong, {}, 0} : FileContents{ReadOutcome::kFailed, {}, -EIO};
}

}  // namespace tamberlyx
