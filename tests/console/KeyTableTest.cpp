/*
 * Checks the lookups that turn typed characters and named keys into KeyString values, and the code
 * page tables that turn bytes into glyphs. A key with a character is one byte, and a key without
 * one is a zero byte followed by a scan code. Input that has no key gives std::nullopt rather than
 * an empty string.
 */
#include "console/KeyTable.h"

#include <gtest/gtest.h>

#include "console/Cp437.h"

namespace tamberlyx {
namespace {

// The zero byte is built by count because the literal "\0" would convert to an empty string.
// Scan(72) is the bytes 0 and 72, the same as "\0H".
KeyString Scan(int code) { return std::string(1, '\0') + OneByte(code); }

TEST(KeyTableTest, CharactersGiveTheirByte) {
  // Some characters share a key: 8 and 127 both give "\b", and 10 and 13 both give "\r". Letters
  // beyond ASCII give their code page byte, so é is 0x82 and not its Unicode value 0xE9.
  const std::vector<std::pair<char32_t, KeyString>> cases = {
      {U'a', "a"}, {U'Q', "Q"}, {U' ', " "}, {27, "\x1b"}, {9, "\t"}, {3, "\x03"},
      {127, "\b"}, {8, "\b"}, {10, "\r"}, {13, "\r"}, {U'é', "\x82"}, {U'ü', "\x81"},
  };
  for (const auto& [character, key] : cases) {
    SCOPED_TRACE(static_cast<int>(character));
    EXPECT_EQ(KeyStringForCharacter(character), key);
  }
  EXPECT_EQ(KeyStringForCharacter(U'€'), std::nullopt);
}

TEST(KeyTableTest, KeysWithoutACharacterGiveZeroAndTheScanCode) {
  // One offset can't cover the function keys: KEY_F(1) is 59 and KEY_F(10) is 68, but KEY_F(11)
  // jumps to 133.
  const std::vector<std::pair<const char*, KeyString>> cases = {
      {"KEY_UP", Scan(72)},     {"KEY_DOWN", Scan(80)},   {"KEY_LEFT", Scan(75)},   {"KEY_RIGHT", Scan(77)},
      {"KEY_HOME", Scan(71)},   {"KEY_END", Scan(79)},    {"KEY_PPAGE", Scan(73)},  {"KEY_NPAGE", Scan(81)},
      {"KEY_IC", Scan(82)},     {"KEY_DC", Scan(83)},     {"KEY_F(1)", Scan(59)},   {"KEY_F(10)", Scan(68)},
      {"KEY_F(11)", Scan(133)}, {"KEY_F(12)", Scan(134)}, {"KEY_F(13)", Scan(84)},  {"KEY_F(25)", Scan(94)},
      {"KEY_F(49)", Scan(104)}, {"KEY_BTAB", Scan(15)},   {"kUP5", Scan(141)},      {"kDN5", Scan(145)},
      {"kLFT5", Scan(115)},     {"kRIT5", Scan(116)},     {"KEY_SLEFT", Scan(75)},  {"KEY_B2", Scan(76)},
      {"KEY_BACKSPACE", "\b"},  {"KEY_ENTER", "\r"},
  };
  for (const auto& [name, key] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(KeyStringForKeyName(name), key);
  }
  // KEY_F(23) is well formed but has no key, while "KEY_F(" and "KEY_F(x)" hold no number to read.
  for (const char* unknown : {"KEY_MOUSE", "KEY_F(23)", "KEY_F(", "KEY_F(x)", ""}) {
    EXPECT_EQ(KeyStringForKeyName(unknown), std::nullopt) << unknown;
  }
}

TEST(Cp437Test, GlyphsFollowTheCodePage) {
  EXPECT_EQ(Cp437Glyph(0x00), U' ');
  EXPECT_EQ(Cp437Glyph(0x01), U'\u263A');
  EXPECT_EQ(Cp437Glyph(0x1B), U'\u2190');
  EXPECT_EQ(Cp437Glyph(0x41), U'A');
  EXPECT_EQ(Cp437Glyph(0x7F), U'\u2302');
  EXPECT_EQ(Cp437Glyph(0x80), U'\u00C7');
  EXPECT_EQ(Cp437Glyph(0xB0), U'\u2591');
  EXPECT_EQ(Cp437Glyph(0xE1), U'\u00DF');
  EXPECT_EQ(Cp437Glyph(0xFF), U'\u00A0');
  EXPECT_EQ(Cp437Utf8(0xC9), "\u2554");
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    // No byte may reach a terminal as a control character.
    const char32_t glyph = Cp437Glyph(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0)) << byte;
    EXPECT_GE(static_cast<unsigned char>(AsciiStandIn(static_cast<std::uint8_t>(byte))), 0x20) << byte;
  }
}

}  // namespace
}  // namespace tamberlyx
