#pragma once

#include "console/ByteString.h"
#include "state/EditorState.h"
#include "storage/FileSystem.h"

namespace tamberlyx {

// Reads the file at `dos_path` whole into state.ReadBuffer, which is left empty
// when the file is missing, unreadable, empty or longer than 32,767 bytes.
// Never creates anything; IoErrorFlag is 0 afterwards and no file is open.
void ReadWholeFile(EditorState& state, FileSystem& files, const ByteString& dos_path);

}  // namespace tamberlyx
