/*
 * Each attribute byte is XORed with a mask that starts from KeySeed and grows by 3 per file
 * offset, so one XOR both decodes and encodes. Calibration solves the mask formula backwards for
 * KeySeed.
 */
#include "attributes/AttributeCodec.h"

#include <cstdint>

#include "console/ByteString.h"

namespace tamberlyx {

namespace {

int StoredByte(const EditorState& state, int index) {
  return static_cast<std::uint8_t>(state.FileImage[kAttributeOffset + index]);
}

}  // namespace

int MaskFor(const EditorState& state, int offset) { return (state.KeySeed + 3 * offset) & 0xFF; }

void DecodeAttributes(EditorState& state) {
  for (int i = 0; i < kAttributeCount; ++i) {
    state.AttributeValues[i] = static_cast<std::int16_t>(StoredByte(state, i) ^ MaskFor(state, kAttributeOffset + i));
  }
}

void EncodeAttributes(EditorState& state) {
  for (int i = 0; i < kAttributeCount; ++i) {
    const int masked = (state.AttributeValues[i] ^ MaskFor(state, kAttributeOffset + i)) & 0xFF;
    state.FileImage[kAttributeOffset + i] = static_cast<char>(masked);
  }
}

void CalibrateKeySeed(EditorState& state, int index, int known_value) {
  const int mask = StoredByte(state, index) ^ known_value;
  // At index 0, stored 93 with known value 10 gives mask 87; 87 - 93 = -6 is kept as 250, and
  // MaskFor(31) yields 87 again.
  const int difference = mask - 3 * (kAttributeOffset + index);
  state.KeySeed = difference & 0xFF;
}

}  // namespace tamberlyx
