#include "platform/windows/Utf16.h"

#include "console/Utf8.h"

namespace tamberlyx {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
    return;
  }
  c -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (c >> 10));
  out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

// The unpaired surrogate that Utf8FromUtf16 wrote as the three bytes at the
// start of `text` (ED A0-BF 80-BF), or 0. The strict decoder rejects these
// bytes; only here, reading back a name Windows gave, do they stand for the
// unit they came from.
char32_t KeptSurrogate(std::string_view text) {
  if (text.size() < 3 || static_cast<unsigned char>(text[0]) != 0xED) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  const auto third = static_cast<unsigned char>(text[2]);
  if (second < 0xA0 || second > 0xBF || (third & 0xC0) != 0x80) return 0;
  return 0xD000 | ((second & 0x3F) << 6) | (third & 0x3F);
}

// Decodes the character at `text[at]`, advancing `at`: a kept surrogate, a
// character, or kReplacement for each run of bytes the decoder rejects.
char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
  const std::string_view rest = text.substr(at);
  if (const char32_t surrogate = KeptSurrogate(rest)) {
    at += 3;
    return surrogate;
  }
  const Utf8Read read = ReadUtf8(rest);
  at += read.length;
  return read.valid ? read.character : kReplacement;
}

}  // namespace

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  std::size_t at = 0;
  while (at < text.size()) AppendUtf16(out, DecodeUtf8(text, at));
  return out;
}

}  // namespace tamberlyx
