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

// Decodes the sequence at `text[at]`, advancing `at`; kReplacement for a
// byte that starts no valid sequence (overlong forms included).
char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
  const std::optional<Utf8Lead> lead = ReadUtf8Lead(static_cast<unsigned char>(text[at++]));
  if (!lead) return kReplacement;
  const int length = lead->continuations;
  char32_t c = lead->bits;
  if (at + length > text.size()) return kReplacement;
  for (int i = 0; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (next & 0x3F);
  }
  const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF) return kReplacement;
  at += length;
  return c;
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
