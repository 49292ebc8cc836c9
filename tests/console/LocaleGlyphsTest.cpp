#include "console/LocaleGlyphs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "console/QuotedText.h"
#include "main/CommandOutput.h"

namespace tamberlyx {
namespace {

// Sets the character set of `name` for the test's length, then the one before.
class CharacterSet {
 public:
  explicit CharacterSet(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
    set_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CharacterSet() { std::setlocale(LC_CTYPE, before_.c_str()); }
  bool Set() const { return set_; }

 private:
  std::string before_;
  bool set_ = false;
};

// A description with a letter of Latin-1 (0x82), one of the video glyphs
// (0x01), ESC's glyph, box drawing (0xC9), and a quote.
const std::string kDescription = std::string("caf\x82 \x01\x1b\xc9\"", 9);

TEST(LocaleGlyphsTest, UtfEightGivesEveryGlyph) {
  const std::string utf8 = "caf\xc3\xa9 \xe2\x98\xba\xe2\x86\x90\xe2\x95\x94\"";
  EXPECT_EQ(GlyphText(kDescription, GlyphCharset::kUtf8), utf8);
  CharacterSet set("C.UTF-8");
  if (!set.Set()) GTEST_SKIP() << "no C.UTF-8 locale";
  EXPECT_TRUE(LocaleIsUtf8());
  EXPECT_EQ(GlyphText(kDescription, GlyphCharset::kLocale), utf8);
  EXPECT_EQ(JsonGlyphs(kDescription, GlyphCharset::kLocale), "\"" + utf8.substr(0, utf8.size() - 1) + "\\\"\"");
}

TEST(LocaleGlyphsTest, TheCLocaleGetsAsciiStandInsAndJsonEscapes) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C library's C locale has the characters of Latin-1; its commands write UTF-8";
#endif
  CharacterSet set("C");
  ASSERT_TRUE(set.Set());
  EXPECT_FALSE(LocaleIsUtf8());
  EXPECT_EQ(GlyphText(kDescription, GlyphCharset::kLocale), "cafe *<+\"");
  EXPECT_EQ(JsonGlyphs(kDescription, GlyphCharset::kLocale), "\"caf\\u00e9 \\u263a\\u2190\\u2554\\\"\"");
  // Every byte in the C locale is plain printable ASCII.
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  for (char c : GlyphText(every, GlyphCharset::kLocale)) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(static_cast<unsigned char>(c));
  }
}

int g_locale_set_ups = 0;

// Plain text needs no locale: it is set up, once, for the first glyph or
// name beyond printable ASCII.
TEST(LocaleGlyphsTest, TheLocaleIsSetUpOnceTheFirstTextBeyondPlainAsciiNeedsIt) {
  SetLocaleSetUp([] { ++g_locale_set_ups; });
  EXPECT_EQ(GlyphText("Strength 22 -> 30", GlyphCharset::kLocale), "Strength 22 -> 30");
  EXPECT_EQ(JsonGlyphs("Borvald", GlyphCharset::kLocale), "\"Borvald\"");
  EXPECT_EQ(ShowText("No such file or directory"), "No such file or directory");
  EXPECT_EQ(g_locale_set_ups, 0);
  GlyphText(kDescription, GlyphCharset::kLocale);
  ShowText("caf\xc3\xa9");
  EXPECT_EQ(g_locale_set_ups, 1);
  SetLocaleSetUp(nullptr);
}

}  // namespace
}  // namespace tamberlyx
