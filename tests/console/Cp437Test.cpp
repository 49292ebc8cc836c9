#include "console/Cp437.h"

#include <gtest/gtest.h>

#include "cp437_reference.h"

namespace tamberlyx {
namespace {

TEST(Cp437Test, EveryByteShowsItsGlyphFromTheCodePageAndTheVideoGlyphs) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(byte)), kCp437Reference[byte]);
  }
  EXPECT_EQ(Cp437Utf8(0xC9), "\u2554");
}

TEST(Cp437Test, NoByteReachesATerminalAsAControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t glyph = Cp437Glyph(static_cast<std::uint8_t>(byte));
    // Rules out the C0 controls, DEL and the C1 range from 0x80 to 0x9F, which a terminal may act
    // on.
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0));
    const auto stand_in = static_cast<unsigned char>(AsciiStandIn(static_cast<std::uint8_t>(byte)));
    EXPECT_TRUE(stand_in >= 0x20 && stand_in < 0x7F);
  }
}

TEST(Cp437Test, StandInsArePlainLettersLinesAndShades) {
  const struct {
    std::uint8_t byte;
    char stand_in;
  } cases[] = {
      {0x82, 'e'}, {0x8E, 'A'}, {0xE1, 's'}, {0xF8, 'o'}, {0xAB, '%'}, {0xC9, '+'}, {0xCD, '-'},
      {0xBA, '|'}, {0xB0, '#'}, {0xDB, '#'}, {0x41, 'A'}, {0x7F, '^'}, {0x00, ' '}, {0xA8, '?'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(AsciiStandIn(c.byte), c.stand_in);
  }
  for (int byte = 0; byte < 256; ++byte) {
    // Only the question mark itself and 0xA8, the inverted one, may give a question mark.
    if (byte != '?' && byte != 0xA8) {
      EXPECT_NE(AsciiStandIn(static_cast<std::uint8_t>(byte)), '?') << byte;
    }
  }
}

}  // namespace
}  // namespace tamberlyx
