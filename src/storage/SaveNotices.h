#pragma once

#include <string>
#include <vector>

#include "console/Console.h"
#include "state/EditorState.h"
#include "storage/FileSystem.h"
#include "storage/SaveProcedure.h"

namespace tamberlyx {

// The lines that tell the user how a save that did not succeed went: the
// failure line, what is on disk now and the cause; or the changed-on-disk
// notice and what to do. None for a save that succeeded.
std::vector<std::string> SaveNoticeLines(const SaveResult& result);

// Writes state.FileImage as the player.dat of state.CurrentPosition in one
// step, keeping the former file as player.old; shows the save failure screen
// when the save fails, or its own notice when player.dat changed on disk
// since it was loaded (then nothing is written). Returns how it went.
SaveResult SaveFileImage(EditorState& state, Console& console, FileSystem& files);

}  // namespace tamberlyx
