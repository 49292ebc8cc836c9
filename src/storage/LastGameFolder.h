#pragma once

#include <string>

#include "storage/Storage.h"

namespace tamberlyx {

// The name of the file in the state folder that holds the last game folder
// used, its path and a line's end.
inline constexpr const char* kLastGameFolderFileName = "last-game-folder";

// The last game folder used, as the state folder remembers it; "" when it
// remembers none (no state folder, no such file, a link, or a text that is
// not one line).
std::string LastGameFolder(const Storage& storage);

// Remembers `folder`, an absolute host path, as the last game folder used:
// written whole under a short-lived name in the state folder (made where
// missing), never through a link, then renamed over the former one and the
// folder synced; nothing is written when it is remembered already. 0 or
// -errno of the step that failed.
int RememberGameFolder(const Storage& storage, const std::string& folder);

}  // namespace tamberlyx
