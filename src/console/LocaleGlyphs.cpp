/*
 * Turns code page 437 bytes into text for a host, either in the locale's encoding or in UTF-8.
 * Printable ASCII is passed through unchanged; on the locale path any other byte first runs
 * ReadyLocale, then asks the C library what the locale can encode. The pending set-up is a plain
 * global that the first such call uses up, so SetLocaleSetUp must come before it.
 */
#include "console/LocaleGlyphs.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "console/Cp437.h"

namespace tamberlyx {

namespace {

void (*g_locale_set_up)() = nullptr;

bool IsPlainAscii(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

}  // namespace

void SetLocaleSetUp(void (*set_up)()) { g_locale_set_up = set_up; }

void ReadyLocale() {
  void (*set_up)() = g_locale_set_up;
  // Taken first: the set-up asks what the locale is, through this same call.
  g_locale_set_up = nullptr;
  if (set_up != nullptr) set_up();
}

bool PlainAscii(std::string_view bytes) {
  for (char byte : bytes) {
    if (!IsPlainAscii(static_cast<std::uint8_t>(byte))) return false;
  }
  return true;
}

wchar_t LocaleGlyph(std::uint8_t byte) {
  if (IsPlainAscii(byte)) return static_cast<wchar_t>(byte);
  ReadyLocale();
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
    if (glyph >= 0x20 && glyph < 0x7F) {
      text += static_cast<char>(glyph);
      continue;
    }
    ReadyLocale();
    const std::size_t length = std::wcrtomb(encoded, glyph, &state);
    if (length != static_cast<std::size_t>(-1)) text.append(encoded, length);
  }
  return text;
}

std::string LocaleText(const ByteString& bytes) {
  if (PlainAscii(bytes)) return bytes;
  std::wstring glyphs;
  for (char byte : bytes) glyphs += LocaleGlyph(static_cast<std::uint8_t>(byte));
  return InLocaleEncoding(glyphs);
}

bool LocaleIsUtf8() {
  ReadyLocale();
  // The smiling face's three bytes are UTF-8's alone.
  char encoded[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(encoded, static_cast<wchar_t>(0x263A), &state) == 3 &&
         std::memcmp(encoded, "\xE2\x98\xBA", 3) == 0;
}

std::string GlyphText(const ByteString& bytes, GlyphCharset charset) {
  if (PlainAscii(bytes)) return bytes;
  if (charset == GlyphCharset::kLocale) return LocaleText(bytes);
  std::string text;
  // Needs no ReadyLocale, since these bytes do not depend on the locale; one input byte may become
  // several.
  for (char byte : bytes) text += Cp437Utf8(static_cast<std::uint8_t>(byte));
  return text;
}

}  // namespace tamberlyx
