#pragma once

#include <array>
#include <cstdint>

#include "console/ByteString.h"

namespace tamberlyx {

inline constexpr int kAttributeCount = 23;
inline constexpr int kPositionCount = 4;

// The program-wide record: everything that outlives one operation. Fields keep
// the names the editor's design gives them.
struct EditorState {
  ByteString FileImage;   // the player.dat being edited; empty means quit
  ByteString ReadBuffer;  // the result of the latest ReadWholeFile
  int KeySeed = 0;        // 0 to 255
  std::array<std::int16_t, kAttributeCount> AttributeValues{};
  std::array<ByteString, kAttributeCount> AttributeNames;
  std::array<ByteString, kPositionCount + 1> PositionDescriptions;  // entries 1 to 4
  int CurrentPosition = 1;
  int ChangeFlag = 0;   // after a load: key calibrated; after the editor: value accepted
  int IoErrorFlag = 0;  // set by the file error trap
  ByteString BasePath;  // put in front of every save path; always empty
};

}  // namespace tamberlyx
