#include "console/Cp437.h"

#include <gtest/gtest.h>

namespace tamberlyx {
namespace {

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
  for (int byte = 0; byte < 256; ++byte) {
    // No byte may reach a terminal as a control character.
    const char32_t glyph = Cp437Glyph(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0)) << byte;
    EXPECT_GE(static_cast<unsigned char>(AsciiStandIn(static_cast<std::uint8_t>(byte))), 0x20) << byte;
  }
}

}  // namespace
}  // namespace tamberlyx
