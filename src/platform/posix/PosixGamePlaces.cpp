/*
 * Builds the list of places to search for the game by joining fixed paths to the home folder and
 * adding what two environment variables name. Each place passes through one local helper, which
 * drops repeats and pairs the real path with a shortened one for display. Nothing here touches the
 * disk to see whether a place exists.
 */
#include "platform/posix/PosixGamePlaces.h"

#include <cstdlib>
#include <string>

#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixStatePlace.h"

namespace tamberlyx {

namespace {

// `path` with the home folder at its start written as "~", as the refusal names it.
std::string Shown(const std::string& path, const std::string& home) {
  // The slash is compared too, so with home /home/ann, /home/ann/Games becomes ~/Games but
  // /home/anna/Games stays whole.
  if (path.compare(0, home.size() + 1, home + "/") == 0) return "~" + path.substr(home.size());
  return path;
}

// An absolute path from the environment variable `name`, or "".
std::string AbsoluteFrom(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : "";
}

}  // namespace

std::vector<SearchPlace> PosixGamePlaces() {
  const std::string home = PosixHomeFolder();
  // Without a home even an absolute WINEPREFIX is not listed.
  if (home.empty()) return {};
  std::vector<SearchPlace> places;
  const auto add = [&](PlaceKind kind, const std::string& folder) {
    for (const SearchPlace& place : places) {
      // The kind must match too: ~/Games is listed both as game folders and as wine prefixes.
      // Paths are compared as text, so a WINEPREFIX of ~/.wine spelled with a trailing slash is
      // listed again.
      if (place.kind == kind && place.folders.front() == folder) return;
    }
    places.push_back({kind, {folder}, Shown(folder, home)});
  };
  add(PlaceKind::kGameFolders, home + "/GOG Games");
  add(PlaceKind::kGameFolders, home + "/Games");
  add(PlaceKind::kSteam, home + "/.steam/steam");
  const std::string data = AbsoluteFrom("XDG_DATA_HOME");
  add(PlaceKind::kSteam, (data.empty() ? home + "/.local/share" : data) + "/Steam");
  add(PlaceKind::kSteam, home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam");
  add(PlaceKind::kWinePrefix, home + "/.wine");
  if (const std::string prefix = AbsoluteFrom("WINEPREFIX"); !prefix.empty()) add(PlaceKind::kWinePrefix, prefix);
  add(PlaceKind::kWinePrefixes, home + "/Games/Heroic/Prefixes");
  add(PlaceKind::kWinePrefixes, home + "/Games/Heroic/Prefixes/default");
  add(PlaceKind::kWinePrefixes, home + "/Games");
  add(PlaceKind::kWinePrefixes, (data.empty() ? home + "/.local/share" : data) + "/bottles/bottles");
  add(PlaceKind::kWinePrefixes, home + "/.var/app/com.usebottles.bottles/data/bottles/bottles");
  return places;
}

}  // namespace tamberlyx
