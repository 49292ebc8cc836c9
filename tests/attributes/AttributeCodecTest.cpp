/*
 * Checks that attribute values survive the trip between the masked bytes of a file image and the
 * editor's value array, and that a key seed can be worked out from one known value. Fixed numbers
 * pin the arithmetic, then loops over keys, values and indexes check the round trips. The expected
 * numbers fit a mask of the key seed plus three times the byte's offset, modulo 256, combined with
 * the value by XOR; attribute 0 is at offset 31.
 */
#include "attributes/AttributeCodec.h"

#include <gtest/gtest.h>

#include <set>

namespace tamberlyx {
namespace {

EditorState WithImage(std::size_t size, int key_seed) {
  EditorState state;
  state.FileImage.resize(size);
  // 101 is odd, so any 256 neighbouring bytes all differ, and a value read from the wrong offset
  // shows up.
  for (std::size_t i = 0; i < size; ++i) state.FileImage[i] = static_cast<char>((i * 101 + 7) & 0xFF);
  state.KeySeed = key_seed;
  return state;
}

TEST(AttributeCodecTest, TheNameTableIsInFileOrder) {
  EXPECT_EQ(AttributeNameTable[0], "Strength");
  EXPECT_EQ(AttributeNameTable[2], "Intelligence");
  EXPECT_EQ(AttributeNameTable[12], "Casting");
  EXPECT_EQ(AttributeNameTable[22], "Swimming");
}

TEST(AttributeCodecTest, WorkedExample) {
  EditorState state = WithImage(400, 0);
  state.FileImage[0] = static_cast<char>(90);
  state.FileImage[31] = static_cast<char>(161);
  const std::string read = state.FileImage;
  state.KeySeed = 90;
  // 90 + 3 * 31 = 183, and the stored 161 XOR 183 gives the 22 expected below.
  EXPECT_EQ(MaskFor(state, 31), 183);
  DecodeAttributes(state);
  EXPECT_EQ(state.AttributeValues[0], 22);

  // 161 XOR 30 = 191 is the mask needed, and 191 - 93 = 98 is its seed.
  CalibrateKeySeed(state, 0, 30);
  EXPECT_EQ(state.KeySeed, 98);
  EXPECT_EQ(state.ChangeFlag, 0);  // the calibration dialogue's to set
  EXPECT_EQ(state.FileImage, read);
  DecodeAttributes(state);
  EXPECT_EQ(state.AttributeValues[0], 30);

  state.AttributeValues[0] = 40;
  EncodeAttributes(state);
  // The new value under the calibrated mask: 40 XOR 191 = 151.
  EXPECT_EQ(static_cast<std::uint8_t>(state.FileImage[31]), 151);
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (i != 31) {
      EXPECT_EQ(state.FileImage[i], read[i]) << i;
    }
  }
}

TEST(AttributeCodecTest, MasksAndCalibrationsWrapModulo256) {
  EditorState state = WithImage(54, 163);
  // 163 + 93 = 256, which wraps to 0.
  EXPECT_EQ(MaskFor(state, 31), 0);
  state.KeySeed = 255;
  EXPECT_EQ(MaskFor(state, 53), 158);
  // A negative difference: Swimming stored as 16, known to be 5.
  state.FileImage[53] = 16;
  // 16 XOR 5 = 21, and 21 - 3 * 53 = -138, which becomes 118 once 256 is added.
  CalibrateKeySeed(state, 22, 5);
  EXPECT_EQ(state.KeySeed, 118);
  DecodeAttributes(state);
  EXPECT_EQ(state.AttributeValues[22], 5);
}

TEST(AttributeCodecTest, DecodeAfterCalibrateGivesTheKnownValueForEveryIndexAndValue) {
  EditorState state = WithImage(54, 0);
  for (int index = 0; index < kAttributeCount; ++index) {
    for (int value = 0; value <= 255; ++value) {
      // The state is carried over, so each calibration has to work whatever seed the one before it
      // left.
      CalibrateKeySeed(state, index, value);
      ASSERT_GE(state.KeySeed, 0);
      ASSERT_LE(state.KeySeed, 255);
      DecodeAttributes(state);
      ASSERT_EQ(state.AttributeValues[index], value) << index;
    }
  }
}

TEST(AttributeCodecTest, EncodeThenDecodeReturnsEveryValueUnderEveryKey) {
  EditorState state = WithImage(54, 0);
  for (int key = 0; key <= 255; ++key) {
    state.KeySeed = key;
    std::set<char> stored_at_31;
    for (int value = 0; value <= 255; ++value) {
      state.AttributeValues.fill(static_cast<std::int16_t>(value));
      EncodeAttributes(state);
      stored_at_31.insert(state.FileImage[31]);
      DecodeAttributes(state);
      for (int index = 0; index < kAttributeCount; ++index) ASSERT_EQ(state.AttributeValues[index], value);
    }
    // 256 different stored bytes for 256 values mean that no two values share a byte under this
    // key.
    ASSERT_EQ(stored_at_31.size(), 256u);
  }
  state.KeySeed = 90;
  state.AttributeValues[0] = 0;
  EncodeAttributes(state);
  EXPECT_EQ(static_cast<std::uint8_t>(state.FileImage[31]), 183);
  state.AttributeValues[0] = 255;
  EncodeAttributes(state);
  EXPECT_EQ(static_cast<std::uint8_t>(state.FileImage[31]), 72);
  // Index 22 is at offset 31 + 22 = 53, the last byte here, so encoding must fit without growing
  // the image.
  EXPECT_EQ(state.FileImage.size(), 54u);
}

TEST(AttributeCodecTest, DecodeThenEncodeLeavesTheImageByteForByte) {
  for (int key = 0; key <= 255; ++key) {
    // 300 bytes reach well past the attributes, so a stray write behind them would be noticed too.
    EditorState state = WithImage(300, key);
    const std::string read = state.FileImage;
    DecodeAttributes(state);
    EncodeAttributes(state);
    ASSERT_EQ(state.FileImage, read) << key;
  }
}

TEST(AttributeCodecTest, ChangingOneValueChangesExactlyItsByte) {
  for (int index = 0; index < kAttributeCount; ++index) {
    SCOPED_TRACE(index);
    EditorState state = WithImage(120, 77);
    const std::string read = state.FileImage;
    DecodeAttributes(state);
    // The mask turns 255 + 1 into 0, keeping the value within one byte.
    state.AttributeValues[index] = static_cast<std::int16_t>((state.AttributeValues[index] + 1) & 0xFF);
    EncodeAttributes(state);
    for (std::size_t i = 0; i < read.size(); ++i) {
      // Comparing the two conditions checks both ways: the attribute's own byte must change and
      // every other must not.
      EXPECT_EQ(state.FileImage[i] != read[i], i == static_cast<std::size_t>(31 + index)) << i;
    }
  }
}

}  // namespace
}  // namespace tamberlyx
