#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "console/ByteString.h"
#include "storage/FileSystem.h"

namespace tamberlyx {

// How many kept copies of one position the history holds at most.
inline constexpr std::size_t kKeptPerPosition = 100;

// One kept copy: when it was replaced (its stamp, "20261224T070226.123Z") and its host path.
struct KeptCopy {
  std::string when;
  std::string path;
};

// The name of the history folder of the game folder at absolute host path
// `game_folder`: a readable name from its last part, a hyphen and eight hex
// digits of a hash of the whole path ("UW1-5d1c0e2a").
std::string HistoryFolderName(const std::string& game_folder);

// The host path of the current game folder's history; "" when the file
// system names no folder for the program's state.
std::string HistoryFolder(FileSystem& files);

// The stamp of the instant `when`: UTC in ISO 8601's basic form, to the millisecond.
std::string HistoryStamp(std::chrono::system_clock::time_point when);

// True when `text` has the form of a stamp.
bool IsHistoryStamp(const std::string& text);

// Keeps `replaced`, the player.dat a save of `position` replaced, as the
// position's newest copy in the history, created exclusively and synced, and
// drops all but the 100 newest; 0, or -errno of the step that failed. An
// empty `replaced` (a first save, with no former file) keeps nothing.
int KeepReplacedFile(FileSystem& files, int position, const ByteString& replaced,
                     std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The kept copies of `position` in the current game folder's history, newest first.
std::vector<KeptCopy> KeptCopies(FileSystem& files, int position);

}  // namespace tamberlyx
