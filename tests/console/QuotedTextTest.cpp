/*
 * Compares the two ways a string is shown, QuoteName and ShowText, with literal expected bytes.
 * The table runs with UTF-8 output allowed, so well-formed characters pass unchanged while control
 * bytes and malformed bytes become $'...' pieces. The last test turns UTF-8 off through a setting
 * that outlives the call, so it has to turn it on again before it ends, or later calls in the same
 * process would escape letters too.
 */
#include "console/QuotedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamberlyx {
namespace {

// One input with both of its expected forms. In the table they agree once a byte needs an escape
// and differ otherwise: uw is 'uw' as a name but stays bare as a text.
struct Case {
  const char* label;
  std::string text;
  std::string name;   // as QuoteName shows it
  std::string shown;  // as ShowText shows it
};

// Appends piece by piece, so zero times gives an empty text. The seven characters $'\033' repeated
// 4,000 times give 28,000.
std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The quoted forms are those of GNU ls --quoting-style=shell-escape-always,
// except where noted: a shell reads each back as the original bytes.
// clang-format off
const std::vector<Case> kCases = {
    {"plain", "uw", "'uw'", "uw"},
    {"empty", "", "''", ""},
    {"blanks and shell characters", "GOG Games/$HOME `x` \\", "'GOG Games/$HOME `x` \\'",
     "GOG Games/$HOME `x` \\"},
    {"UTF-8 letters and a 4-byte character", "caf\xc3\xa9 \xf0\x9f\x8e\xb2", "'caf\xc3\xa9 \xf0\x9f\x8e\xb2'",
     "caf\xc3\xa9 \xf0\x9f\x8e\xb2"},
    {"ESC", "a\x1b" "b", "'a'$'\\033''b'", "'a'$'\\033''b'"},
    {"CSI, 7-bit", "c\x1b[31md", "'c'$'\\033''[31md'", "'c'$'\\033''[31md'"},
    {"CSI, 8-bit (C1 in UTF-8)", "\xc2\x9b" "2J", "''$'\\302'$'\\233''2J'", "''$'\\302'$'\\233''2J'"},
    {"OSC title ended by BEL", "\x1b]0;owned\x07", "''$'\\033'']0;owned'$'\\a'", "''$'\\033'']0;owned'$'\\a'"},
    {"BEL", "bel\x07", "'bel'$'\\a'", "'bel'$'\\a'"},
    {"newline", "new\nline", "'new'$'\\n''line'", "'new'$'\\n''line'"},
    {"tab, carriage return, DEL", "\t\r\x7f", "''$'\\t'$'\\r'$'\\177'", "''$'\\t'$'\\r'$'\\177'"},
    {"invalid UTF-8: a stray byte", "bad\xffutf", "'bad'$'\\377''utf'", "'bad'$'\\377''utf'"},
    {"invalid UTF-8: a raw C1 byte", "\x9b" "2J", "''$'\\233''2J'", "''$'\\233''2J'"},
    {"invalid UTF-8: a sequence cut short", "ab\xc3", "'ab'$'\\303'", "'ab'$'\\303'"},
    {"invalid UTF-8: an overlong slash", "\xc0\xaf", "''$'\\300'$'\\257'", "''$'\\300'$'\\257'"},
    {"invalid UTF-8: a surrogate", "\xed\xa0\x80", "''$'\\355'$'\\240'$'\\200'", "''$'\\355'$'\\240'$'\\200'"},
    {"invalid UTF-8: an overlong NUL in three bytes", "\xe0\x80\x80", "''$'\\340'$'\\200'$'\\200'",
     "''$'\\340'$'\\200'$'\\200'"},
    {"invalid UTF-8: past U+10FFFF", "\xf4\x90\x80\x80", "''$'\\364'$'\\220'$'\\200'$'\\200'",
     "''$'\\364'$'\\220'$'\\200'$'\\200'"},
    {"invalid UTF-8: C0 to FF as continuation bytes", "\xc3\xc0" "a\xe2\x95\xff",
     "''$'\\303'$'\\300''a'$'\\342'$'\\225'$'\\377'", "''$'\\303'$'\\300''a'$'\\342'$'\\225'$'\\377'"},
    {"a single quote alone: double quotes", "it's", "\"it's\"", "it's"},
    {"a single quote and a dollar", "it's $x", "'it'\\''s $x'", "it's $x"},
    // GNU writes 'a'\'''$'\n''b' here, with an empty '' that changes nothing.
    {"a single quote and a newline", "a'\nb", "'a'\\'$'\\n''b'", "'a'\\'$'\\n''b'"},
    {"a 4,000-byte name", std::string(4000, 'n'), "'" + std::string(4000, 'n') + "'", std::string(4000, 'n')},
    {"4,000 escapes", std::string(4000, '\x1b'), "''" + Repeated("$'\\033'", 4000),
     "''" + Repeated("$'\\033'", 4000)},
};
// clang-format on

TEST(QuotedTextTest, NamesAndTextsShowEveryControlByteEscaped) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(QuoteName(c.text), c.name);
    EXPECT_EQ(ShowText(c.text), c.shown);
  }
}

}  // namespace
}  // namespace tamberlyx

namespace tamberlyx {
namespace {

// Escaping goes byte by byte here: the two bytes of one letter, C3 A9, become the two escapes \303
// and \251, while plain ASCII stays bare.
TEST(QuotedTextTest, OutsideAUtf8TerminalEveryByteOf0x80OrAboveIsEscaped) {
  // The first literal is split after \x9b because a hex escape takes all the hex digits that
  // follow it; joined, the 2 would become part of the escape.
  const std::pair<std::string, std::string> cases[] = {
      {"UW\xc3\x9b"
       "2",
       "'UW'$'\\303'$'\\233''2'"},  // 0x9B, taken raw, would begin a CSI
      {"plain", "plain"},
      {"caf\xc3\xa9", "'caf'$'\\303'$'\\251'"},
  };
  SetTerminalTakesUtf8(false);
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ShowText(text), shown);
  }
  // The switch acts on the next call: the same C3 A9 that was escaped above now passes unchanged.
  SetTerminalTakesUtf8(true);
  EXPECT_EQ(ShowText("caf\xc3\xa9"), "caf\xc3\xa9");
}

}  // namespace
}  // namespace tamberlyx
