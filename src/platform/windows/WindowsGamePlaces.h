#pragma once

#include <vector>

#include "storage/GameSearch.h"

namespace tamberlyx {

// Where stores install the game on Windows: the folders GOG's records in
// the registry name (HKLM\SOFTWARE\WOW6432Node\GOG.com\Games\*, value
// "path"), the folders in C:\GOG Games (on the system's drive), and Steam's
// folders (as the registry names them, else %ProgramFiles(x86)%\Steam).
std::vector<SearchPlace> WindowsGamePlaces();

}  // namespace tamberlyx
