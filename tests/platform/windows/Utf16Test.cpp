/*
 * Pins the conversions between UTF-16 and UTF-8. Well-formed text and unpaired surrogates must
 * survive both ways; malformed UTF-8 is tested in one direction only, since U+FFFD no longer tells
 * which bytes it replaced.
 */
#include "platform/windows/Utf16.h"

#include <gtest/gtest.h>

namespace tamberlyx {
namespace {

struct Case {
  const char* label;
  std::u16string utf16;
  std::string utf8;
};

// A pair becomes one character: d83c dfae is 0x10000 + 0x3c * 0x400 + 0x3ae = U+1F3AE, four bytes.
// An unpaired surrogate is kept as three bytes instead of being replaced, so that it comes back
// unchanged.
TEST(Utf16Test, ConvertsBothWays) {
  const Case cases[] = {
      {"ASCII with a blank", u"Ultima Underworld", "Ultima Underworld"},
      {"two bytes", u"Spi\u00e9le", "Spi\xc3\xa9le"},
      {"three bytes", u"\u2554\u2550", "\xe2\x95\x94\xe2\x95\x90"},
      {"a pair of surrogates", u"\xd83c\xdfae", "\xf0\x9f\x8e\xae"},
      {"an unpaired high surrogate", u"a\xd800z", "a\xed\xa0\x80z"},
      {"an unpaired low surrogate at the end", u"a\xdc01", "a\xed\xb0\x81"},
      {"empty", u"", ""},
      {"the first character of two bytes", u"\u0080", "\xc2\x80"},
      {"the first character of three bytes", u"\u0800", "\xe0\xa0\x80"},
      {"the first character beyond the plane", u"\xd800\xdc00", "\xf0\x90\x80\x80"},
      {"the last character", u"\xdbff\xdfff", "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8);
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
  }
}

// A valid beginning cut short counts as one run, so e2 95 gives one U+FFFD. Bytes that cannot
// begin or continue a character count singly, so c0 af gives two. ed a0 also gives two, although
// the complete ed a0 80 is accepted above.
TEST(Utf16Test, EachRunTheDecoderRejectsBecomesOneReplacementCharacter) {
  const struct {
    const char* label;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"a lone continuation byte", "a\x80z", u"a\ufffdz"},
      {"a code page 437 byte", "\x82", u"\ufffd"},
      {"an overlong slash", "\xc0\xaf", u"\ufffd\ufffd"},
      {"a sequence cut short", "\xe2\x95", u"\ufffd"},
      {"a sequence cut short by a letter", "\xf0\x9f\x8ez", u"\ufffdz"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
      {"an overlong NUL in three bytes", "\xe0\x80\x80", u"\ufffd\ufffd\ufffd"},
      {"an overlong A in three bytes", "\xe0\x81\x81", u"\ufffd\ufffd\ufffd"},
      {"a surrogate cut short", "\xed\xa0", u"\ufffd\ufffd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
  }
}

}  // namespace
}  // namespace tamberlyx
