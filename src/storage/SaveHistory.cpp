#include "storage/SaveHistory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

constexpr std::size_t kReadableLength = 40;
constexpr const char* kCopySuffix = ".dat";
constexpr int kStampTries = 50;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// FNV-1a, 32 bits: short, and the same on every platform.
std::uint32_t PathHash(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (char c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

// The folder part of `path`, at either separator; "" when there is none.
std::string ParentOf(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  while (end > 1 && IsSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

// Creates `folder` and whichever folders above it are missing; 0 or -errno.
int MakeFolders(FileSystem& files, const std::string& folder) {
  int made = files.CreateFolder(folder);
  if (made == -ENOENT) {
    const std::string parent = ParentOf(folder);
    if (parent.empty() || parent == folder) return made;
    const int above = MakeFolders(files, parent);
    if (above != 0) return above;
    made = files.CreateFolder(folder);
  }
  return made == -EEXIST ? 0 : made;
}

std::string PositionFolder(const std::string& history, int position) {
  return JoinPath(history, "save" + std::to_string(position));
}

// Writes every byte of `bytes` to a file made for it at `path`, synced and
// closed; 0 or -errno, and then nothing of it is left.
int WriteNewCopy(FileSystem& files, const std::string& path, const ByteString& bytes) {
  const int handle = files.CreateNew(path);
  if (handle < 0) return handle;
  int result = 0;
  for (std::size_t done = 0; done < bytes.size() && result == 0;) {
    const long count = files.Write(handle, bytes.data() + done, bytes.size() - done);
    if (count <= 0) result = count < 0 ? static_cast<int>(count) : -EIO;
    else done += static_cast<std::size_t>(count);
  }
  if (result == 0) result = files.Sync(handle);
  const int closed = files.Close(handle);
  if (result == 0) result = closed;
  if (result != 0) files.Remove(path);
  return result;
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

}  // namespace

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
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(PathHash(game_folder)));
  return readable + "-" + hash;
}

std::string HistoryFolder(FileSystem& files) {
  const std::string state = files.StateFolder();
  if (state.empty()) return "";
  const std::string game = files.CurrentFolder();
  if (game.empty()) return "";
  return JoinPath(state, HistoryFolderName(game));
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
  const std::string history = HistoryFolder(files);
  if (history.empty()) return -ENOENT;
  const std::string folder = PositionFolder(history, position);
  if (const int made = MakeFolders(files, folder); made != 0) return made;
  // Two saves within one millisecond take the next free one.
  int written = -EEXIST;
  for (int i = 0; i < kStampTries && written == -EEXIST; ++i) {
    const std::string name = HistoryStamp(now + std::chrono::milliseconds(i)) + kCopySuffix;
    written = WriteNewCopy(files, JoinPath(folder, name), replaced);
  }
  if (written != 0) return written;
  if (const int synced = files.SyncFolder(folder); synced != 0) return synced;
  const std::vector<std::string> stamps = StampsIn(files, folder);
  for (std::size_t i = kKeptPerPosition; i < stamps.size(); ++i) {
    files.Remove(JoinPath(folder, stamps[i] + kCopySuffix));
  }
  return 0;
}

std::vector<KeptCopy> KeptCopies(FileSystem& files, int position) {
  std::vector<KeptCopy> copies;
  const std::string history = HistoryFolder(files);
  if (history.empty()) return copies;
  const std::string folder = PositionFolder(history, position);
  for (const std::string& stamp : StampsIn(files, folder)) {
    copies.push_back({stamp, JoinPath(folder, stamp + kCopySuffix)});
  }
  return copies;
}

}  // namespace tamberlyx
