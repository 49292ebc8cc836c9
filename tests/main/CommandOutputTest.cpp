#include "main/CommandOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace tamberlyx {
namespace {

TEST(CommandOutputTest, QuotedEscapesWhatCouldActOnATerminal) {
  struct Case {
    const char* label;
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "Strength", "'Strength'"},
      {"empty", "", "''"},
      {"escape sequence", "\x1b[2J", "'\\x1b[2J'"},
      {"line end and tab", "a\nb\tc", "'a\\x0ab\\x09c'"},
      {"delete", "\x7f", "'\\x7f'"},
      {"valid UTF-8 kept", "Fl\xc3\xbcgel \xe2\x98\xba", "'Fl\xc3\xbcgel \xe2\x98\xba'"},
      {"C1 control in UTF-8", "\xc2\x9b" "31m", "'\\xc2\\x9b31m'"},
      {"a lone continuation byte", "\x80", "'\\x80'"},
      {"a cut sequence", "\xe2\x98", "'\\xe2\\x98'"},
      {"overlong slash", "\xc0\xaf", "'\\xc0\\xaf'"},
      {"surrogate", "\xed\xa0\x80", "'\\xed\\xa0\\x80'"},
      {"backslash doubled, so \\x reads back", "a\\x41", "'a\\\\x41'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Quoted(c.text), c.quoted);
  }
}

TEST(CommandOutputTest, JsonStringsAndCsvFields) {
  EXPECT_EQ(JsonString("Borvald"), "\"Borvald\"");
  EXPECT_EQ(JsonString("say \"hi\" \\ bye"), "\"say \\\"hi\\\" \\\\ bye\"");
  EXPECT_EQ(JsonString(std::string("\x01\n\x7f", 3)), "\"\\u0001\\u000a\\u007f\"");
  EXPECT_EQ(JsonString("\xe2\x98\xba"), "\"\xe2\x98\xba\"");
  EXPECT_EQ(CsvField("Strength"), "Strength");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
}

TEST(CommandOutputTest, Cp437TextGivesEachByteItsGlyph) {
  EXPECT_EQ(Cp437Text("Fl\x81gel"), "Fl\xc3\xbcgel");
  EXPECT_EQ(Cp437Text(std::string("\x01\x1b\x0d\x0a", 4)), "\xe2\x98\xba\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x99");
  EXPECT_EQ(Cp437Text(std::string(1, '\0')), " ");
}

}  // namespace
}  // namespace tamberlyx
