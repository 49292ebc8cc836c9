#pragma once

#include <array>
#include <cstdint>

#include "state/GameFiles.h"
#include "text/ByteString.h"

namespace tamberlyx {

// The program-wide record: everything that outlives one operation. Fields keep
// the names the editor's design gives them.
struct EditorState {
  ByteString FileImage;    // the player.dat being edited; empty means quit
  ByteString LoadedImage;  // player.dat as it was read, to tell at a save whether it changed on disk
  int KeySeed = 0;         // 0 to 255
  std::array<std::int16_t, kAttributeCount> AttributeValues{};
  std::array<ByteString, kAttributeCount> AttributeNames;
  std::array<ByteString, kPositionCount + 1> PositionDescriptions;  // entries 1 to 4
  int CurrentPosition = 1;
  int ChangeFlag = 0;   // after a load: key calibrated; after the editor: value accepted
  ByteString BasePath;  // put in front of every save path; always empty
};

}  // namespace tamberlyx
