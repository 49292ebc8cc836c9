#pragma once

#include <string>
#include <vector>

#include "storage/FileSystem.h"

namespace tamberlyx {

// What the current folder is to the program.
enum class FolderVerdict {
  kGameFolder,       // it holds at least one of SAVE1 to SAVE4
  kUnlisted,         // it cannot be listed
  kSaveFolder,       // it is a save folder, and the folder above it is the game's
  kSaveFolderAlone,  // it is a save folder, and the folder above it cannot be seen (a page's picked folder)
  kGameFolderBelow,  // one of its folders is the game's
  kNotGameFolder,    // none of these
};

struct GameFolderCheck {
  FolderVerdict verdict = FolderVerdict::kNotGameFolder;
  std::string folder;       // the current folder's absolute name, "." when the system cannot name it
  std::string game_folder;  // kSaveFolder, kGameFolderBelow: the game's folder, as an absolute name
  int error = 0;            // kUnlisted: -errno
};

// True when `entries`, a folder's listing, hold one of the save folders
// SAVE1 to SAVE4 (in any letter case): the rule of a game's folder.
bool HoldsSaveFolders(const std::vector<FolderEntry>& entries);

// True when `folder` can be listed and holds save folders as a game's folder does.
bool IsGameFolder(FileSystem& files, const std::string& folder);

// Judges the current folder: the game's folder when it holds one of the save
// folders SAVE1 to SAVE4 (in any letter case); else a save folder (named
// SAVE1 to SAVE4, or holding player.dat) when the folder above is the
// game's or cannot be listed; else the first of its folders, in byte order,
// that is the game's.
GameFolderCheck CheckGameFolder(FileSystem& files);

}  // namespace tamberlyx
