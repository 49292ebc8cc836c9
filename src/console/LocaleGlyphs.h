#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/ByteString.h"

namespace tamberlyx {

// The characters a host shows the code page's glyphs in: those of the
// locale that is set (UTF-8, Latin-1 or another, ASCII in the C locale), or
// UTF-8 whatever the locale (a console that takes characters, a page).
enum class GlyphCharset { kLocale, kUtf8 };

// The character `byte` is shown as in the locale that is set: its code page
// 437 glyph where the locale's character set has it, else its ASCII stand-in.
wchar_t LocaleGlyph(std::uint8_t byte);

// `glyphs` in the locale's own encoding; a character it cannot encode is left out.
std::string InLocaleEncoding(std::wstring_view glyphs);

// `bytes` as text in the locale's own encoding: each byte as LocaleGlyph
// gives it, so that no byte reaches a terminal as a control character.
std::string LocaleText(const ByteString& bytes);

// True when the locale's characters are UTF-8.
bool LocaleIsUtf8();

// Sets how the locale is set up: once, when the first glyph or name outside
// printable ASCII needs it, so that a command printing plain text sets up
// none (the platform's start; without it, the locale is as it is).
void SetLocaleSetUp(void (*set_up)());

// Sets the locale up, where that has not been done yet.
void ReadyLocale();

// True when every byte of `bytes` is printable ASCII, the same glyph in
// every character set and locale.
bool PlainAscii(std::string_view bytes);

// `bytes` as text in `charset`: LocaleText, or every glyph in UTF-8.
std::string GlyphText(const ByteString& bytes, GlyphCharset charset);

}  // namespace tamberlyx
