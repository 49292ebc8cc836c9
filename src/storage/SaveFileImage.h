#pragma once

#include "console/Console.h"
#include "state/EditorState.h"
#include "storage/SaveProcedure.h"
#include "storage/Storage.h"

namespace tamberlyx {

// Writes state.FileImage as the player.dat of state.CurrentPosition in one
// step, keeping the former file as player.old and in the history; shows the
// save failure screen when the save fails, or its own notice when
// player.dat changed on disk since it was loaded or another program has
// the save open (then nothing is written). Returns how the save went;
// `kept` (where given) gets how keeping the former file in the history went
// (0, or -errno).
SaveResult SaveFileImage(EditorState& state, Console& console, const Storage& storage, int* kept = nullptr);

}  // namespace tamberlyx
