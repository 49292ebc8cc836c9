#pragma once

#include "console/ByteString.h"
#include "storage/FileSystem.h"

namespace tamberlyx {

// How a save went.
enum class SaveOutcome { kSaved, kFailed, kChangedOnDisk };

// The name of the save's short-lived file, one the game never reads.
inline constexpr const char* kFreshFileName = "tamberlx.tmp";

// Makes `image` the player.dat of the folder at `folder_dos_path` in one step,
// the former player.dat becoming player.old, unless the player.dat on disk is
// no longer `loaded` (kChangedOnDisk: nothing changes). At every instant
// player.dat is whole: the former file until the final rename, `image` after
// it. After kFailed player.dat is the former file and the short-lived file is
// gone, except when only the final sync of the folder failed.
SaveOutcome ReplacePlayerFile(FileSystem& files, const ByteString& folder_dos_path, const ByteString& loaded,
                              const ByteString& image);

}  // namespace tamberlyx
