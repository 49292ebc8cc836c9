#include "console/Utf8.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "console/KeyDecoder.h"

namespace tamberlyx {
namespace {

// `text` read back with ReadUtf8Lead, as the key decoder reads typed text.
char32_t ReadBack(const std::string& text) {
  const auto lead = ReadUtf8Lead(static_cast<unsigned char>(text[0]));
  if (!lead || static_cast<std::size_t>(lead->continuations) + 1 != text.size()) return 0xFFFFFFFF;
  char32_t code = lead->bits;
  for (std::size_t i = 1; i < text.size(); ++i) code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return code;
}

TEST(Utf8Test, TheFirstAndLastCharacterOfEachLengthGoThereAndBack) {
  const struct {
    char32_t character;
    std::string bytes;
  } cases[] = {
      {U'\u007F', "\x7f"},
      {U'\u0080', "\xc2\x80"},
      {U'\u07FF', "\xdf\xbf"},
      {U'\u0800', "\xe0\xa0\x80"},
      {U'\uFFFF', "\xef\xbf\xbf"},
      {U'\U00010000', "\xf0\x90\x80\x80"},
      {U'\U0010FFFF', "\xf4\x8f\xbf\xbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    std::string encoded;
    AppendUtf8(encoded, c.character);
    EXPECT_EQ(encoded, c.bytes);
    EXPECT_EQ(ReadBack(encoded), c.character);
  }
}

}  // namespace
}  // namespace tamberlyx
