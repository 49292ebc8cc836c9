/*
 * Checks how command output quotes text: JSON strings escape quotes, backslashes and control
 * bytes, while CSV fields are quoted only when they need it.
 */
#include "main/CommandOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace tamberlyx {
namespace {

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

TEST(CommandOutputTest, JsonGlyphsInUtf8) {
  EXPECT_EQ(JsonGlyphs("Fl\x81gel \"\\\"", GlyphCharset::kUtf8), "\"Fl\xc3\xbcgel \\\"\\\\\\\"\"");
  // The length 5 keeps the closing NUL in the string. It reads as a blank, and the other control
  // bytes as their glyphs.
  EXPECT_EQ(JsonGlyphs(std::string("\x01\x1b\x0d\x0a\0", 5), GlyphCharset::kUtf8),
            "\"\xe2\x98\xba\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x99 \"");
}

}  // namespace
}  // namespace tamberlyx
