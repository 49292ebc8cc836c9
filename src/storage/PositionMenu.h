#pragma once

#include "console/Console.h"
#include "state/EditorState.h"
#include "storage/FileSystem.h"
#include "storage/Storage.h"
#include "text/ByteString.h"

namespace tamberlyx {

inline constexpr const char* kNotInUse = "<not used yet>";

// Reads the four desc files into state.PositionDescriptions (1 to 4); a
// missing, unreadable or empty one reads as "<not used yet>". Prints nothing.
void LoadPositionDescriptions(EditorState& state, FileSystem& files);

// Shows the position menu until the user quits (FileImage empty) or picks a
// position whose player.dat loads (FileImage and LoadedImage hold it, at
// least 54 bytes, and CurrentPosition names it); below it, a notice while
// another program (the game) has files of the game folder open.
void ChoosePosition(EditorState& state, Console& console, const Storage& storage);

}  // namespace tamberlyx
