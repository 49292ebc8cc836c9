#pragma once

#include "console/Console.h"
#include "state/EditorState.h"
#include "storage/FileSystem.h"

namespace tamberlyx {

// Writes state.FileImage as the player.dat of state.CurrentPosition, keeping
// the former file as player.old; shows the save failure screen when a step
// that matters fails, and returns in every case.
void SaveFileImage(EditorState& state, Console& console, FileSystem& files);

}  // namespace tamberlyx
