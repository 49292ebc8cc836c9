/*
 * Checks the quoting of text for JSON and CSV, and the writer that can stand between a message and
 * its stream. The quoting tests compare literal results. The message test installs ShowOnConsole,
 * which shares three globals with it, and then reads two temporary files back to see which
 * messages reached a stream directly.
 */
#include "main/CommandOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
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
  // Byte 0x81 becomes the two UTF-8 bytes c3 bc, while quotes and backslashes still get their JSON
  // escapes.
  EXPECT_EQ(JsonGlyphs("Fl\x81gel \"\\\"", GlyphCharset::kUtf8), "\"Fl\xc3\xbcgel \\\"\\\\\\\"\"");
  // The length 5 keeps the final NUL in the string; it comes out as a blank.
  EXPECT_EQ(JsonGlyphs(std::string("\x01\x1b\x0d\x0a\0", 5), GlyphCharset::kUtf8),
            "\"\xe2\x98\xba\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x99 \"");
}

// A console of the test's own: `g_console` is the one stream it takes, and
// it keeps what it is given, or refuses it all.
std::FILE* g_console = nullptr;
bool g_refuses = false;
std::string g_shown;

// No value leaves the message to the stream itself; false means refused, and nothing is written.
std::optional<bool> ShowOnConsole(std::FILE* stream, const std::string& text) {
  if (stream != g_console) return std::nullopt;
  if (g_refuses) return false;
  g_shown += text;
  return true;
}

std::string ReadBack(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  // An int keeps EOF apart from byte 0xFF.
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(CommandOutputTest, MessagesGoThroughTheWriterWhereItTakesTheirStreamAndAsTheyAreElsewhere) {
  std::FILE* console = std::tmpfile();
  std::FILE* file = std::tmpfile();
  ASSERT_TRUE(console != nullptr && file != nullptr);
  g_console = console;
  UseMessageWriter(ShowOnConsole);
  WriteMessage(console, "tamberlyx: shown.\n");
  WriteMessage(file, "tamberlyx: written.\n");
  // A console that refuses the words is not written to behind its back.
  g_refuses = true;
  WriteMessage(console, "tamberlyx: refused.\n");
  UseMessageWriter(nullptr);
  WriteMessage(console, "tamberlyx: no writer.\n");
  EXPECT_EQ(g_shown, "tamberlyx: shown.\n");
  EXPECT_EQ(ReadBack(console), "tamberlyx: no writer.\n");
  EXPECT_EQ(ReadBack(file), "tamberlyx: written.\n");
  std::fclose(console);
  std::fclose(file);
}

}  // namespace
}  // namespace tamberlyx
