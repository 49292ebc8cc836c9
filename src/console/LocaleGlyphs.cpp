/*
 * Picks characters the current locale can show by trying each glyph with wcrtomb. LocaleText maps
 * every byte through LocaleGlyph and then encodes the result with InLocaleEncoding, while
 * GlyphText leaves the locale aside when UTF-8 is asked for. The answers follow the locale in
 * force at the moment of the call, so setlocale has to run first.
 */
#include "console/LocaleGlyphs.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "console/Cp437.h"

namespace tamberlyx {

wchar_t LocaleGlyph(std::uint8_t byte) {
  const auto glyph = static_cast<wchar_t>(Cp437Glyph(byte));
  char encoded[MB_LEN_MAX];
  std::mbstate_t state{};
  if (std::wcrtomb(encoded, glyph, &state) != static_cast<std::size_t>(-1)) return glyph;
  return static_cast<wchar_t>(AsciiStandIn(byte));
}

std::string InLocaleEncoding(std::wstring_view glyphs) {
  std::string text;
  char encoded[MB_LEN_MAX];
  std::mbstate_t state{};
  for (wchar_t glyph : glyphs) {
    const std::size_t length = std::wcrtomb(encoded, glyph, &state);
    if (length != static_cast<std::size_t>(-1)) text.append(encoded, length);
  }
  return text;
}

std::string LocaleText(const ByteString& bytes) {
  std::wstring glyphs;
  for (char byte : bytes) glyphs += LocaleGlyph(static_cast<std::uint8_t>(byte));
  return InLocaleEncoding(glyphs);
}

bool LocaleIsUtf8() {
  // The smiling face's three bytes are UTF-8's alone.
  char encoded[MB_LEN_MAX];
  std::mbstate_t state{};
  // The length is tested first, so that memcmp compares only bytes that wcrtomb has written.
  return std::wcrtomb(encoded, static_cast<wchar_t>(0x263A), &state) == 3 &&
         std::memcmp(encoded, "\xE2\x98\xBA", 3) == 0;
}

std::string GlyphText(const ByteString& bytes, GlyphCharset charset) {
  if (charset == GlyphCharset::kLocale) return LocaleText(bytes);
  std::string text;
  for (char byte : bytes) text += Cp437Utf8(static_cast<std::uint8_t>(byte));
  return text;
}

}  // namespace tamberlyx
