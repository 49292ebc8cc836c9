#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tamberlyx {

// The glyph a byte shows as on the PC text screen: code page 437 for
// 0x80-0xFF, the video glyphs for 0x01-0x1F and 0x7F, a blank for 0x00.
char32_t Cp437Glyph(std::uint8_t byte);

// The byte whose code page 437 glyph is `glyph`, for characters typed
// outside ASCII; nullopt when the code page has none.
std::optional<std::uint8_t> Cp437Byte(char32_t glyph);

// The byte's glyph in UTF-8.
std::string Cp437Utf8(std::uint8_t byte);

// A plain ASCII stand-in for the byte's glyph, for terminals whose
// character set lacks it: never a control character, and "?" only for the
// inverted question mark.
char AsciiStandIn(std::uint8_t byte);

}  // namespace tamberlyx
