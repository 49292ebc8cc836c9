#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "storage/FileSystem.h"
#include "storage/Storage.h"

namespace tamberlyx {

// What a place where stores and players install games holds, and so how it
// is looked into.
enum class PlaceKind {
  kGameFolder,    // each folder may be the game's own (a store's record of an installed game)
  kGameFolders,   // each folder's folders may be games (C:\GOG Games, ~/Games)
  kSteam,         // Steam's own folder: its libraries (steamapps/libraryfolders.vdf), their steamapps/common/*
                  // and the wine prefixes of Proton (steamapps/compatdata/*/pfx)
  kWinePrefix,    // a wine prefix: drive_c/GOG Games/*, drive_c/Program Files*/GOG*/*
  kWinePrefixes,  // a folder whose folders are wine prefixes (Heroic's, Lutris', Bottles')
};

// One place to look, as a platform names it.
struct SearchPlace {
  PlaceKind kind = PlaceKind::kGameFolders;
  std::vector<std::string> folders;  // host paths; those missing or unreadable are passed over
  std::string shown;                 // how the refusal names the place: "~/GOG Games"
};

// The bounds of one search.
inline constexpr std::size_t kMostGamesFound = 9;         // a digit each on the choice screen
inline constexpr std::size_t kMostFoldersListed = 10000;  // folders listed in all
inline constexpr std::size_t kMostNamesJudged = 400000;   // names of the folders listed, judged in all
inline constexpr std::size_t kMostSteamFileBytes = 262144;
inline constexpr int kPlaceSeconds = 1;  // a place that takes longer to answer is left behind

// What a search found, and where it looked.
struct GameSearch {
  std::vector<std::string> found;   // the game folders, in the order found, each once, at most 9
  bool last_used_found = false;     // found[0] is the last game folder used
  std::string last_used;            // the last game folder used, when the search found it; else ""
  std::vector<std::string> looked;  // one line for each place looked in, as the refusal lists them
};

// Looks for the game's folders, reading only: first the last game folder
// used (as the state folder remembers it), then `places` in the order of
// their kinds (stores' records, stores' folders, Steam, wine prefixes,
// folders of prefixes), each kind's in the order given. A folder is the
// game's when it holds save folders as a game folder does; a candidate that
// is not, and holds folders, has those looked at too (a game one level down
// in its install folder). Links are followed; each folder is listed at most
// once and judged at most once, so neither a link loop nor two names of one
// folder make it look twice; a folder that is gone or cannot be read is
// passed over in silence. Each folder's names are read whole and judged in
// byte order; the search lists at most 10,000 folders and judges at most
// 400,000 names in all, and stops at the ninth game found. The search runs
// on a thread of its own: a place (or the last game folder used) whose disk
// gives no answer for a second is left behind on that thread, its line in
// `looked` saying so, and the search goes on with the next place; a place
// whose disk answers, however slowly, is waited for.
GameSearch SearchForGame(const Storage& storage, std::vector<SearchPlace> places);

// The search in the places that `places` gives (a platform's list of them),
// for a platform that looks for the game.
template <std::vector<SearchPlace> (*places)()>
GameSearch SearchPlacesOf(const Storage& storage) {
  return SearchForGame(storage, places());
}

}  // namespace tamberlyx
