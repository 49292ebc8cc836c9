#include "storage/SaveHistory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "storage/SavePaths.h"
#include "storage/ShortLivedFiles.h"

namespace tamberlyx {

namespace {

constexpr std::size_t kReadableLength = 40;
constexpr const char* kCopySuffix = ".dat";
constexpr int kStampTries = 50;
constexpr int kFolderNames = 4;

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

// Creates `folder` (and, above the state folder, whichever folders are
// missing), each given to the state folder's user; `own` says that the
// folder, once there, must be a folder of its own and no link. 0 or -errno.
int MakeFolder(FileSystem& files, const std::string& folder, bool own) {
  // Most often the folder is there already: one look, and nothing is made.
  if (own) {
    const int there = CheckFolder(files, folder);
    if (there != -ENOENT) return there;
  }
  int made = files.CreateFolder(folder);
  if (made == -ENOENT) {
    const std::string parent = FolderOf(folder);
    if (parent.empty() || parent == folder) return made;
    if (const int above = MakeFolder(files, parent, false); above != 0) return above;
    made = files.CreateFolder(folder);
  }
  if (made == 0) {
    // A new folder's name is in its parent's entries, which a power cut could lose.
    const int given = files.GiveToStateOwner(folder);
    if (given != 0) return given;
    return files.SyncFolder(FolderOf(folder));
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

// Writes the game-folder file of a new history folder: whole, then named.
int NameGame(FileSystem& files, const std::string& history, const std::string& game) {
  std::string written;
  int result = WriteShortLivedFile(files, history, false, game + "\n", nullptr, written);
  if (result == 0) result = files.GiveToStateOwner(written);
  if (result == 0) result = RenameWithoutReplacing(files, written, JoinPath(history, kGameFolderFileName));
  if (result != 0 && !written.empty()) files.Remove(written);
  if (result == -EEXIST) return 0;
  return result == 0 ? files.SyncFolder(history) : result;
}

// The stamps of the kept copies in `folder`, newest first; names of any other form are left alone.
std::vector<std::string> StampsIn(FileSystem& files, const std::string& folder) {
  std::vector<std::string> stamps;
  const std::optional<std::vector<FolderEntry>> entries = files.ListFolder(folder);
  if (!entries) return stamps;
  const std::string suffix = kCopySuffix;
  for (const FolderEntry& entry : *entries) {
    if (entry.kind != EntryKind::kFile || entry.name.size() <= suffix.size()) continue;
    const std::string stem = entry.name.substr(0, entry.name.size() - suffix.size());
    if (entry.name.ends_with(suffix) && IsHistoryStamp(stem)) stamps.push_back(stem);
  }
  std::sort(stamps.rbegin(), stamps.rend());
  return stamps;
}

// This game's history folder, made and named when `make`; "" with `error`
// set when there is none to be had.
std::string GameHistory(FileSystem& files, bool make, int& error) {
  error = -ENOENT;
  if (files.StateFolder().empty()) return "";
  const std::string game = files.CurrentFolder();
  if (game.empty()) return "";
  const std::string state = ProgramStateFolder(files, make, error);
  if (state.empty()) return "";
  error = -ENOENT;
  const std::string name = HistoryFolderName(game);
  for (int i = 1; i <= kFolderNames; ++i) {
    std::string folder = JoinPath(state, i == 1 ? name : name + "-" + std::to_string(i));
    const int checked = make ? MakeFolder(files, folder, true) : CheckFolder(files, folder);
    if (checked != 0) {
      error = checked;
      return "";
    }
    std::string named;
    if ((error = GameOf(files, folder, named)) != 0) return "";
    if (make && named.empty()) {
      if ((error = NameGame(files, folder, game)) != 0) return "";
      // Another save may have named it first.
      if ((error = GameOf(files, folder, named)) != 0) return "";
    }
    if (named == game) return folder;
    // A folder not named yet holds nothing; one of another game's path, the next name.
    if (named.empty()) {
      error = -ENOENT;
      return "";
    }
  }
  error = -EEXIST;
  return "";
}

}  // namespace

std::string ProgramStateFolder(FileSystem& files, bool make, int& error) {
  const std::string state = files.StateFolder();
  error = state.empty() ? -ENOENT : make ? MakeFolder(files, state, true) : CheckFolder(files, state);
  return error == 0 ? state : "";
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
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(PathHash(game_folder)));
  return readable + "-" + hash;
}

std::string HistoryFolder(FileSystem& files) {
  const std::string state = files.StateFolder();
  if (state.empty()) return "";
  const std::string game = files.CurrentFolder();
  if (game.empty()) return "";
  int error = 0;
  const std::string found = GameHistory(files, false, error);
  return found.empty() ? JoinPath(state, HistoryFolderName(game)) : found;
}

std::string HistoryStamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto instant = floor<milliseconds>(when);
  const auto day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02d%02d%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return stamp;
}

bool IsHistoryStamp(const std::string& text) {
  constexpr std::string_view kForm = "ddddddddTdddddd.dddZ";
  if (text.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    if (kForm[i] == 'd' ? !IsDigit(text[i]) : text[i] != kForm[i]) return false;
  }
  return true;
}

int KeepReplacedFile(FileSystem& files, int position, const ByteString& replaced,
                     std::chrono::system_clock::time_point now) {
  if (replaced.empty()) return 0;
  int error = 0;
  const std::string history = GameHistory(files, true, error);
  if (history.empty()) return error;
  const std::string folder = PositionFolder(history, position);
  if (const int made = MakeFolder(files, folder, true); made != 0) return made;
  std::string written;
  int result = WriteShortLivedFile(files, folder, false, replaced, nullptr, written);
  if (result == 0) result = files.GiveToStateOwner(written);
  if (result != 0) {
    if (!written.empty()) files.Remove(written);
    return result;
  }
  // Two saves within one millisecond: the later one takes the next.
  result = -EEXIST;
  for (int i = 0; i < kStampTries && result == -EEXIST; ++i) {
    const std::string name = HistoryStamp(now + std::chrono::milliseconds(i)) + kCopySuffix;
    result = RenameWithoutReplacing(files, written, JoinPath(folder, name));
  }
  if (result != 0) {
    files.Remove(written);
    return result;
  }
  if (const int synced = files.SyncFolder(folder); synced != 0) return synced;
  const std::vector<std::string> stamps = StampsIn(files, folder);
  for (std::size_t i = kKeptPerPosition; i < stamps.size(); ++i) {
    files.Remove(JoinPath(folder, stamps[i] + kCopySuffix));
  }
  return 0;
}

std::vector<KeptCopy> KeptCopies(FileSystem& files, int position) {
  std::vector<KeptCopy> copies;
  int error = 0;
  const std::string history = GameHistory(files, false, error);
  if (history.empty()) return copies;
  const std::string folder = PositionFolder(history, position);
  if (CheckFolder(files, folder) != 0) return copies;
  for (const std::string& stamp : StampsIn(files, folder)) {
    copies.push_back({stamp, JoinPath(folder, stamp + kCopySuffix)});
  }
  return copies;
}

FileContents ReadKeptCopy(FileSystem& files, const KeptCopy& copy) { return ReadUnlinkedFile(files, copy.path); }

}  // namespace tamberlyx
