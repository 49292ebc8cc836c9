#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "storage/FileSystem.h"
#include "storage/Storage.h"
#include "storage/WholeFile.h"
#include "text/ByteString.h"

namespace tamberlyx {

// How many kept copies of one position the history holds at most.
inline constexpr std::size_t kKeptPerPosition = 100;

// One kept copy: when it was replaced (its stamp, "20261224T070226.123Z"),
// its host path, its place in the order the copies were kept, and its size
// when it was kept. Copies kept by earlier releases have order 0 and no
// recorded size (-1).
struct KeptCopy {
  std::string when;
  std::string path;
  long order = 0;
  long long size = -1;
};

// The name of the file in a game's history folder that holds the game
// folder's full path, so that the history of no other game is taken for it.
inline constexpr const char* kGameFolderFileName = "game-folder";

// A folder looked for: its host path, or "" with -errno of why there is none to be had.
struct FolderFound {
  std::string path;
  int error = 0;
};

// The folder of the program's state (the history's root, the last game
// folder used), a folder of its own and no link, nor any folder between it
// and the user's home; when `make`, made where missing, with the folders
// above it, each given to the state folder's user.
FolderFound ProgramStateFolder(const Storage& storage, bool make);

// The name of the history folder of the game folder at absolute host path
// `game_folder`: a readable name from its last part, a hyphen and sixteen hex
// digits of a 64-bit hash of the whole path ("UW1-5d1c0e2a9b3f4410").
std::string HistoryFolderName(const std::string& game_folder);

// The host path of the current game folder's history: the folder named for
// it whose game-folder file names this game, or that names none yet (a
// second name, "-2" and on, where a folder of that name is another game's);
// "" when the file system names no folder for the program's state.
std::string HistoryFolder(const Storage& storage);

// The stamp of the instant `when`: UTC in ISO 8601's basic form, to the millisecond.
std::string HistoryStamp(std::chrono::system_clock::time_point when);

// True when `text` has the form of a stamp.
bool IsHistoryStamp(const std::string& text);

// Keeps `replaced`, the player.dat a save of `position` is about to replace,
// as the position's newest copy in the history, unless the newest copy
// holds the same bytes: written whole under a short-lived name, synced, then
// given its name (its stamp of `now`, its place in the order, its size), and
// the folder synced; all but the 100 last kept go, by the order they were
// kept, never by their stamps, and so do the short-lived files of a keep
// that died. Nothing is made, written or read through a link. 0, or -errno
// of the step that failed. An empty `replaced` (a first save, with no former
// file) keeps nothing.
int KeepReplacedFile(const Storage& storage, int position, const ByteString& replaced,
                     std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The kept copies of `position` in the current game folder's history, the
// last kept first.
std::vector<KeptCopy> KeptCopies(const Storage& storage, int position);

// The bytes of the kept copy `copy`, read whole from a regular file that is
// no link: kRead only at the size recorded when it was kept (kTooLong for
// one that has grown, kFailed with -EIO for one cut short).
FileContents ReadKeptCopy(FileSystem& files, const KeptCopy& copy);

}  // namespace tamberlyx
