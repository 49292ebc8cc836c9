/*
 * Converts the attribute block of a file image to numbers and back by XOR with a mask made from a
 * key and the byte's file offset. XOR undoes itself, so both directions share Mask, and one known
 * value yields the key.
 */
#include "attributes/AttributeCodec.h"

#include <cstdint>
#include <utility>

#include "text/ByteString.h"

namespace tamberlyx {

namespace {

int StoredByte(const ByteString& image, int index) {
  // Where char is signed, byte 0xFF would otherwise read as -1 and decode outside 0 to 255.
  return static_cast<std::uint8_t>(image[kAttributeOffset + index]);
}

int Mask(int key, int offset) { return (key + 3 * offset) & 0xFF; }

}  // namespace

AttributeValueList DecodeValues(const ByteString& image, int key) {
  AttributeValueList values{};
  for (int i = 0; i < kAttributeCount; ++i) values[i] = StoredByte(image, i) ^ Mask(key, kAttributeOffset + i);
  return values;
}

ByteString EncodeValues(ByteString image, int key, const AttributeValueList& values) {
  for (int i = 0; i < kAttributeCount; ++i) {
    // Only the low eight bits are stored, so -1 comes back as 255.
    image[kAttributeOffset + i] = static_cast<char>((values[i] ^ Mask(key, kAttributeOffset + i)) & 0xFF);
  }
  return image;
}

int CalibratedKey(const ByteString& image, int index, int known_value) {
  const int mask = StoredByte(image, index) ^ known_value;
  // Wraps below zero: mask 5 at offset 31 gives 5 - 93 = -88, hence key 168, and 168 + 93 = 261
  // masks to 5 again.
  return (mask - 3 * (kAttributeOffset + index)) & 0xFF;
}

int MaskFor(const EditorState& state, int offset) { return Mask(state.KeySeed, offset); }

void DecodeAttributes(EditorState& state) {
  const AttributeValueList values = DecodeValues(state.FileImage, state.KeySeed);
  for (int i = 0; i < kAttributeCount; ++i) state.AttributeValues[i] = static_cast<std::int16_t>(values[i]);
}

void EncodeAttributes(EditorState& state) {
  AttributeValueList values{};
  for (int i = 0; i < kAttributeCount; ++i) values[i] = state.AttributeValues[i];
  state.FileImage = EncodeValues(std::move(state.FileImage), state.KeySeed, values);
}

void CalibrateKeySeed(EditorState& state, int index, int known_value) {
  // AttributeValues still hold numbers from the old key until DecodeAttributes runs; encoding
  // first would store those.
  state.KeySeed = CalibratedKey(state.FileImage, index, known_value);
}

}  // namespace tamberlyx
