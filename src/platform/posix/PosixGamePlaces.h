#pragma once

#include <vector>

#include "storage/GameSearch.h"

namespace tamberlyx {

// Where stores and players install the game on a POSIX system, in the
// user's home (PosixHomeFolder): ~/GOG Games and ~/Games (Heroic's and
// Lutris' installs), Steam's folders (native, $XDG_DATA_HOME's, Flatpak's),
// the wine prefixes ~/.wine and $WINEPREFIX, and the folders of Heroic's,
// Lutris' and Bottles' prefixes (Bottles' native and Flatpak homes). None
// without a home.
std::vector<SearchPlace> PosixGamePlaces();

}  // namespace tamberlyx
