/*
 * Tells a game's folder by the save folders directly inside it. The check of the current folder
 * lists it once and stops at the first verdict that fits: unlisted, the game's own, a save folder
 * as the folder above shows, then a game's folder one level below. A seeming save folder whose
 * parent lists but holds no save folders still goes on to the search below.
 */
#include "storage/GameFolder.h"

#include <optional>
#include <utility>
#include <vector>

#include "state/GameFiles.h"
#include "storage/NameLookup.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

constexpr const char* kSeparators = "/\\";

bool HoldsSaveFolders(FileSystem& files, const std::string& folder) {
  const FolderEntries entries = files.ListFolder(folder);
  // A folder that cannot be listed counts as holding none.
  return entries && HoldsSaveFolders(*entries);
}

bool IsSaveFolderName(const std::string& name) {
  for (int position = 1; position <= kPositionCount; ++position) {
    if (SameIgnoringCase(name, PositionFolderName(position))) return true;
  }
  return false;
}

// The absolute name of the folder above `name` ("/" or "C:\" at the top).
std::string ParentName(const std::string& name) {
  const std::size_t last = name.find_last_of(kSeparators);
  if (last == std::string::npos) return name;
  // At the top the separator stays: "/SAVE1" gives "/" and "C:\SAVE1" gives "C:\", while
  // "C:\Games\SAVE1" gives "C:\Games".
  const bool top = last == 0 || (last == 2 && name[1] == ':');
  return name.substr(0, top ? last + 1 : last);
}

std::string LastPart(const std::string& name) {
  const std::size_t last = name.find_last_of(kSeparators);
  return last == std::string::npos ? name : name.substr(last + 1);
}

}  // namespace

bool HoldsSaveFolders(const std::vector<FolderEntry>& entries) {
  for (int position = 1; position <= kPositionCount; ++position) {
    if (FindEntry(entries, PositionFolderName(position), EntryKind::kFolder)) return true;
  }
  return false;
}

bool IsGameFolder(FileSystem& files, const std::string& folder) {
  return !folder.empty() && HoldsSaveFolders(files, folder);
}

GameFolderCheck CheckGameFolder(FileSystem& files) {
  GameFolderCheck check;
  std::string current = files.CurrentFolder();
  check.folder = current.empty() ? std::string(".") : std::move(current);
  const FolderListing listing = files.ShareListing("");
  check.error = listing.error;
  if (check.error != 0) {
    check.verdict = FolderVerdict::kUnlisted;
    return check;
  }
  // This reference, and later `below`, point into the list that `listing` keeps alive.
  const std::vector<FolderEntry>& entries = *listing.entries;
  if (HoldsSaveFolders(entries)) {
    check.verdict = FolderVerdict::kGameFolder;
    return check;
  }
  const bool save_folder =
      IsSaveFolderName(LastPart(check.folder)) || FindEntry(entries, "player.dat", EntryKind::kFile);
  // With "." for a name there is no absolute parent to report, so the folder above is not tried.
  if (save_folder && check.folder != ".") {
    const FolderEntries above = files.ListFolder("..");
    if (!above) {
      check.verdict = FolderVerdict::kSaveFolderAlone;
      return check;
    }
    if (HoldsSaveFolders(*above)) {
      check.verdict = FolderVerdict::kSaveFolder;
      check.game_folder = ParentName(check.folder);
      return check;
    }
  }
  // The first in byte order, without sorting: a folder that comes after the best so far is not listed.
  const FolderEntry* below = nullptr;
  for (const FolderEntry& entry : entries) {
    // Once "B" is found to be a game's folder, "C" is skipped but "A" is still listed and may
    // replace it.
    if (entry.kind != EntryKind::kFolder || (below != nullptr && below->name < entry.name)) continue;
    if (HoldsSaveFolders(files, entry.name)) below = &entry;
  }
  if (below != nullptr) {
    check.verdict = FolderVerdict::kGameFolderBelow;
    check.game_folder = JoinPathAsSpelt(check.folder, below->name);
  }
  return check;
}

}  // namespace tamberlyx
