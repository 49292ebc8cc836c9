#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "attributes/AttributeCodec.h"
#include "state/EditorState.h"
#include "support/TempFolder.h"

namespace tamberlyx::testing {

using Attributes = std::array<std::int16_t, kAttributeCount>;

inline constexpr Attributes kSampleValues = {30, 22, 18, 12, 9, 6, 15, 3,  4, 2, 20, 7,
                                             11, 0,  5,  1,  8, 2, 3,  10, 4, 6, 255};

// A player.dat image of `size` bytes whose attributes are `values` under
// `key`, with byte 0 holding `key_byte` and filler that includes NUL, Ctrl-Z
// and CR LF.
inline std::string PlayerImage(std::size_t size, int key_byte, int key, const Attributes& values) {
  EditorState state;
  state.FileImage.resize(size);
  for (std::size_t i = 0; i < size; ++i) state.FileImage[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  state.FileImage[0] = static_cast<char>(key_byte);
  if (size > 5) {
    state.FileImage[3] = '\0';
    state.FileImage[4] = 26;
  }
  if (size >= 54) {
    state.KeySeed = key;
    state.AttributeValues = values;
    EncodeAttributes(state);
  }
  return state.FileImage;
}

// The state as the save question leaves it: `former` loaded for position 2,
// and the image to save differing from it in the first attribute byte.
inline EditorState EditedPositionTwo(const std::string& former) {
  EditorState state;
  state.CurrentPosition = 2;
  state.LoadedImage = former;
  state.FileImage = former;
  state.FileImage[31] = 'x';
  return state;
}

// Lays out one position in the current folder, in DOS's upper-case names.
inline void WritePosition(int position, const std::string& description, const std::string& player) {
  const std::filesystem::path folder = "SAVE" + std::to_string(position);
  std::filesystem::create_directories(folder);
  if (!description.empty()) WriteBytes(folder / "DESC", description);
  if (!player.empty()) WriteBytes(folder / "PLAYER.DAT", player);
}

}  // namespace tamberlyx::testing
