/*
 * Feeds raw terminal bytes to a KeyDecoder and compares the key strings it appends to a deque.
 * Feed takes the bytes in pieces of any size and holds back what may still grow into a longer
 * sequence; Pause says that input has stopped, which settles what is held, as keys or as nothing.
 * The table in Cases runs in one burst, byte by byte and through one lasting decoder, so a result
 * may depend neither on how the bytes are split nor on what came before.
 */
#include "console/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamberlyx {
namespace {

KeyString Scan(int code) { return std::string(1, '\0') + OneByte(code); }

// One row of the table: the bytes as a terminal sends them and the keys they must give, in order.
// An empty list means that the bytes are consumed without a key, not that they are left over.
struct Case {
  const char* label;
  std::string bytes;
  std::vector<KeyString> keys;
};

// Takes the length, because a string built from the literal alone would stop at the zero byte that
// Ctrl+2 sends.
std::string Bytes(const char* text, std::size_t length) { return std::string(text, length); }

// Feeds `bytes` as one burst and then says that input paused.
std::vector<KeyString> Decode(KeyDecoder& decoder, const std::string& bytes) {
  std::deque<KeyString> keys;
  decoder.Feed(bytes, keys);
  // Without the pause a lone Esc would stay inside the decoder and its key would be missing here.
  decoder.Pause(keys);
  return {keys.begin(), keys.end()};
}

std::vector<KeyString> DecodeByteByByte(KeyDecoder& decoder, const std::string& bytes) {
  std::deque<KeyString> keys;
  // There is no pause between the bytes: only the end of the input may settle a sequence that is
  // still open.
  for (char byte : bytes) decoder.Feed(std::string_view(&byte, 1), keys);
  decoder.Pause(keys);
  return {keys.begin(), keys.end()};
}

// In a sequence such as ESC [ 1 ; 5 A the second number is 1 plus 1 for Shift, 2 for Alt, 4 for
// Ctrl and 8 for Meta. So 5 is Ctrl, which gives 141 for Up, and 7 is Ctrl with Alt, where Alt
// wins and gives 152; Meta counts as Alt. Some literals are split in two because a hex escape
// would take a following a or 1 as one more digit. The static table is built once and serves three
// tests.
const std::vector<Case>& Cases() {
  // clang-format off
  static const std::vector<Case> cases = {
      // Characters give their byte, in the order typed.
      {"letter", "a", {"a"}},
      {"capital", "Q", {"Q"}},
      {"a burst of digits", "123", {"1", "2", "3"}},
      {"Enter as CR", "\r", {"\r"}},
      {"Enter as LF", "\n", {"\r"}},
      {"Backspace as DEL", "\x7f", {"\b"}},
      {"Backspace as Ctrl+H", "\b", {"\b"}},
      {"Tab", "\t", {"\t"}},
      {"Ctrl+C", "\x03", {"\x03"}},
      {"Ctrl+2 types 0", Bytes("\0", 1), {Scan(3)}},
      {"e acute in UTF-8", "\xc3\xa9", {"\x82"}},
      {"a box corner in UTF-8", "\xe2\x95\x94", {"\xc9"}},
      {"euro sign, not in the code page", "\xe2\x82\xac", {}},
      {"a four-byte character", "\xf0\x9f\x98\x80x", {"x"}},
      {"stray continuation byte", "\x80" "a", {"a"}},
      {"character cut short", "\xc3" "a", {"a"}},
      // Esc alone, at once; Esc with a character is Alt with it.
      {"lone Esc", "\x1b", {"\x1b"}},
      {"two Escs typed together", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"three Escs typed together", "\x1b\x1b\x1b", {"\x1b", "\x1b", "\x1b"}},
      {"Esc then Alt+q", "\x1b\x1bq", {"\x1b", Scan(16)}},
      {"Esc then Alt+[", "\x1b\x1b[", {"\x1b", Scan(26)}},
      {"Alt+q", "\x1bq", {Scan(16)}},
      {"Alt+Q", "\x1bQ", {Scan(16)}},
      {"Alt+a", "\x1b" "a", {Scan(30)}},
      {"Alt+x", "\x1bx", {Scan(45)}},
      {"Alt+1", "\x1b" "1", {Scan(120)}},
      {"Alt+5", "\x1b" "5", {Scan(124)}},
      {"Alt+0", "\x1b" "0", {Scan(129)}},
      {"Alt+Enter", "\x1b\r", {Scan(28)}},
      {"Alt+Backspace", "\x1b\x7f", {Scan(14)}},
      {"Alt+Tab", "\x1b\t", {Scan(165)}},
      {"Ctrl+Alt+a", "\x1b\x01", {Scan(30)}},
      {"Alt+Space", "\x1b ", {" "}},
      {"Alt+e acute", "\x1b\xc3\xa9", {}},
      {"Alt+[ alone", "\x1b[", {Scan(26)}},
      {"Alt+O alone", "\x1bO", {Scan(24)}},
      {"Alt+P alone", "\x1bP", {Scan(25)}},
      {"Alt+] alone", "\x1b]", {Scan(27)}},
      {"Esc typed just before y is Alt+y", "\x1by", {Scan(21)}},
      // Grey keys, in the forms terminals send them.
      {"Up", "\x1b[A", {Scan(72)}},
      {"Up in application mode", "\x1bOA", {Scan(72)}},
      {"Down", "\x1b[B", {Scan(80)}},
      {"Right", "\x1b[C", {Scan(77)}},
      {"Left", "\x1bOD", {Scan(75)}},
      {"Home", "\x1b[H", {Scan(71)}},
      {"Home in application mode", "\x1bOH", {Scan(71)}},
      {"End", "\x1b[F", {Scan(79)}},
      {"Home VT220", "\x1b[1~", {Scan(71)}},
      {"Insert", "\x1b[2~", {Scan(82)}},
      {"Delete", "\x1b[3~", {Scan(83)}},
      {"End VT220", "\x1b[4~", {Scan(79)}},
      {"Page Up", "\x1b[5~", {Scan(73)}},
      {"Page Down", "\x1b[6~", {Scan(81)}},
      {"Home rxvt", "\x1b[7~", {Scan(71)}},
      {"End rxvt", "\x1b[8~", {Scan(79)}},
      {"keypad centre", "\x1b[E", {Scan(76)}},
      {"keypad centre SS3", "\x1bOE", {Scan(76)}},
      {"keypad centre Linux", "\x1b[G", {Scan(76)}},
      {"Shift+Tab", "\x1b[Z", {Scan(15)}},
      {"Shift+Up", "\x1b[1;2A", {Scan(72)}},
      {"Alt+Up", "\x1b[1;3A", {Scan(152)}},
      {"Ctrl+Up", "\x1b[1;5A", {Scan(141)}},
      {"Ctrl+Alt+Up", "\x1b[1;7A", {Scan(152)}},
      {"Meta+Up", "\x1b[1;9A", {Scan(152)}},
      {"Alt+Down", "\x1b[1;3B", {Scan(160)}},
      {"Alt+Left", "\x1b[1;3D", {Scan(155)}},
      {"Alt+Right", "\x1b[1;3C", {Scan(157)}},
      {"Ctrl+Left", "\x1b[1;5D", {Scan(115)}},
      {"Ctrl+Right", "\x1b[1;5C", {Scan(116)}},
      {"Ctrl+Home", "\x1b[1;5H", {Scan(119)}},
      {"Ctrl+End", "\x1b[1;5F", {Scan(117)}},
      {"Ctrl+Page Up", "\x1b[5;5~", {Scan(132)}},
      {"Ctrl+Page Down", "\x1b[6;5~", {Scan(118)}},
      {"Ctrl+Insert", "\x1b[2;5~", {Scan(146)}},
      {"Alt+Delete", "\x1b[3;3~", {Scan(163)}},
      {"Shift+Delete", "\x1b[3;2~", {Scan(83)}},
      {"Ctrl+Shift+Tab", "\x1b[1;6Z", {Scan(148)}},
      {"Ctrl+Up, older form", "\x1bO5A", {Scan(141)}},
      {"Alt+Up as ESC before Up", "\x1b\x1b[A", {Scan(152)}},
      {"Alt+Down as ESC before SS3 Down", "\x1b\x1bOB", {Scan(160)}},
      {"Shift+Up rxvt", "\x1b[a", {Scan(72)}},
      {"Ctrl+Up rxvt", "\x1bOa", {Scan(141)}},
      {"Ctrl+Left rxvt", "\x1bOd", {Scan(115)}},
      {"Shift+Insert rxvt", "\x1b[2$", {Scan(82)}},
      {"Ctrl+Page Up rxvt", "\x1b[5^", {Scan(132)}},
      {"Ctrl+Shift+Delete rxvt", "\x1b[3@", {Scan(147)}},
      // Function keys.
      {"F1", "\x1bOP", {Scan(59)}},
      {"F2", "\x1bOQ", {Scan(60)}},
      {"F3", "\x1bOR", {Scan(61)}},
      {"F4", "\x1bOS", {Scan(62)}},
      {"F5", "\x1b[15~", {Scan(63)}},
      {"F6", "\x1b[17~", {Scan(64)}},
      {"F7", "\x1b[18~", {Scan(65)}},
      {"F8", "\x1b[19~", {Scan(66)}},
      {"F9", "\x1b[20~", {Scan(67)}},
      {"F10", "\x1b[21~", {Scan(68)}},
      {"F11", "\x1b[23~", {Scan(133)}},
      {"F12", "\x1b[24~", {Scan(134)}},
      {"F1 rxvt", "\x1b[11~", {Scan(59)}},
      {"F4 rxvt", "\x1b[14~", {Scan(62)}},
      {"F1 Linux console", "\x1b[[A", {Scan(59)}},
      {"F5 Linux console", "\x1b[[E", {Scan(63)}},
      {"Shift+F1", "\x1b[1;2P", {Scan(84)}},
      {"Ctrl+F1", "\x1b[1;5P", {Scan(94)}},
      {"Alt+F1", "\x1b[1;3P", {Scan(104)}},
      {"Shift+F1, older form", "\x1bO2P", {Scan(84)}},
      {"Shift+F5", "\x1b[15;2~", {Scan(88)}},
      {"Alt+F10", "\x1b[21;3~", {Scan(113)}},
      {"Alt+F11", "\x1b[23;3~", {Scan(139)}},
      {"Ctrl+F12", "\x1b[24;5~", {Scan(138)}},
      // The keypad in application mode types characters.
      {"keypad Enter", "\x1bOM", {"\r"}},
      {"keypad 0", "\x1bOp", {"0"}},
      {"keypad 9", "\x1bOy", {"9"}},
      {"keypad plus", "\x1bOk", {"+"}},
      // What a terminal sends by itself is consumed whole and gives nothing.
      {"DCS reply", "\x1bP1$r0m\x1b\\", {}},
      {"OSC 11 colour reply ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07", {}},
      {"OSC 11 colour reply ended by ST", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", {}},
      {"APC reply", "\x1b_Gi=31;OK\x1b\\", {}},
      {"PM string", "\x1b^private\x1b\\", {}},
      {"SOS string", "\x1bXstart\x1b\\", {}},
      {"cursor position report", "\x1b[12;40R", {}},
      {"primary device attributes", "\x1b[?64;1;2;6;22c", {}},
      {"secondary device attributes", "\x1b[>41;354;0c", {}},
      {"mode report", "\x1b[?2004;2$y", {}},
      {"focus in", "\x1b[I", {}},
      {"focus out", "\x1b[O", {}},
      {"a pasted text gives nothing", "\x1b[200~y1\rq\x1b[201~", {}},
      {"keys typed after a paste act", "\x1b[200~hi\x1b[201~y", {"y"}},
      {"X10 mouse report", "\x1b[M !!", {}},
      {"X10 mouse report with high bytes, then q", "\x1b[M\xe0\xff\xffq", {"q"}},
      {"SGR mouse press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", {}},
      {"urxvt mouse report", "\x1b[32;10;5M", {}},
      {"modifyOtherKeys", "\x1b[27;5;13~", {}},
      {"CSI u", "\x1b[97;5u", {}},
      {"unknown numbered key", "\x1b[99~", {}},
      {"overlong sequence", "\x1b[" + std::string(40, '1') + "A", {}},
      {"partial CSI at a pause", "\x1b[1;5", {}},
      {"partial DCS at a pause", "\x1bP1$r", {}},
      {"partial mouse report at a pause", "\x1b[M !", {}},
      {"CAN cancels a sequence", "\x1b[1;5\x18x", {"x"}},
      {"a control byte cuts a sequence short and acts", "\x1b[1;\rx", {"\r", "x"}},
      {"ESC inside a string ends it and starts a key", "\x1bPabc\x1b[A", {Scan(72)}},
      {"Alt before a reply", "\x1b\x1bP1$r\x1b\\", {}},
      // Keys around them keep their order.
      {"Up then q", "\x1b[Aq", {Scan(72), "q"}},
      {"a DCS reply then 4", "\x1bP1$r0m\x1b\\" "4", {"4"}},
      {"keys around an OSC reply", "1\x1b]11;rgb:1/1/1\x07" "4", {"1", "4"}},
      {"two Alt keys in a burst", "\x1bq\x1bx", {Scan(16), Scan(45)}},
      {"Home and End unknown to the terminal description", "\x1b[1~\x1b[4~" "4", {Scan(71), Scan(79), "4"}},
      // Rows that catch a decoder too eager to end or to start a sequence.
      {"BEL does not end a DCS string", "\x1bPa\x07" "b\x1b\\", {}},
      {"a lead byte cut short by another", "\xc3\xc3\xa9", {"\x82"}},
      {"SUB cancels an Esc", "\x1b\x1a", {}},
      {"an intermediate before a final is no key", "\x1b[$A", {}},
      {"an overlong NUL", "\xc0\x80", {}},
      // What the strict UTF-8 decoder rejects is consumed and gives no key.
      {"an overlong NUL in three bytes, not Ctrl+2", "\xe0\x80\x80", {}},
      {"an overlong A in three bytes", "\xe0\x81\x81", {}},
      {"a surrogate", "\xed\xa0\x80", {}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {}},
      {"a rejected run, then a letter", "\xe0\x80" "a", {"a"}},
  };
  // clang-format on
  return cases;
}

TEST(KeyDecoderTest, BytesGiveTheKeysOfTheTable) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.label);
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.bytes), c.keys);
    // After a pause nothing may be left waiting, not even for the rows that break off in the
    // middle of a sequence.
    EXPECT_FALSE(decoder.Pending());
  }
}

// Two Escs and a [ mean Esc and Alt+[ if input stops there, but a following A makes them Alt+Up.
// With one byte at a time the decoder must keep both readings open until the next byte or the
// pause decides.
TEST(KeyDecoderTest, BytesArrivingOneByOneGiveTheSameKeys) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.label);
    KeyDecoder decoder;
    EXPECT_EQ(DecodeByteByByte(decoder, c.bytes), c.keys);
  }
}

TEST(KeyDecoderTest, TheDecoderStaysUsableAfterEveryCase) {
  KeyDecoder decoder;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.label);
    Decode(decoder, c.bytes);
    // A string left open by the row, such as a DCS reply cut short, would swallow this q.
    EXPECT_EQ(Decode(decoder, "q"), std::vector<KeyString>{"q"});
  }
}

TEST(KeyDecoderTest, OnlyAnUnfinishedKeyWaitsForMoreBytes) {
  // ESC [ M still waits for the three bytes of a mouse report. An ESC inside a DCS string waits
  // too, since it may be the first half of the terminator. BEL ends an OSC string at once, so
  // nothing is pending there.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a", false},   {"\x1b", true},     {"\x1b[", true},     {"\x1b[1;5", true}, {"\x1b[A", false},
      {"\xc3", true}, {"\x1bP1$r", true}, {"\x1bP\x1b", true}, {"\x1b[M", true},   {"\x1b]1\x07", false},
  };
  for (const auto& [bytes, pending] : cases) {
    SCOPED_TRACE(bytes);
    KeyDecoder decoder;
    std::deque<KeyString> keys;
    decoder.Feed(bytes, keys);
    EXPECT_EQ(decoder.Pending(), pending);
  }
}

// Esc also begins the Alt keys, the arrows and the function keys, so only a pause shows that it
// was typed alone.
TEST(KeyDecoderTest, ALoneEscGivesNothingUntilInputPauses) {
  KeyDecoder decoder;
  std::deque<KeyString> keys;
  decoder.Feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  decoder.Pause(keys);
  EXPECT_EQ(std::vector<KeyString>(keys.begin(), keys.end()), std::vector<KeyString>{"\x1b"});
}

TEST(KeyDecoderTest, SequencesTheTerminalDescriptionNamesComeFirst) {
  // The same bytes are decoded twice, with the list of known sequences and without it, to show
  // where the list changes the result.
  struct KnownCase {
    const char* label;
    std::string bytes;
    std::vector<KeyString> with_description;
    std::vector<KeyString> without;
  };
  // clang-format off
  const std::vector<KnownSequence> known = {
      {"\x1b" "A", Grey(GreyKey::kUp)},
      {"\x1b[M", Function(1)},
      {"\x1b[2$", Grey(GreyKey::kInsert, {true, false, false})},
      {"\x9bH", Grey(GreyKey::kHome)},
      {"\x1e" "q", Function(1)},
      {"\x1b?w", Character('7')},
      {"\x1bOw", NoKey()},
      {"\x1bOP", Function(1)},
      {"\x1bOPx", Function(2)},
  };
  // clang-format on
  // clang-format off
  const std::vector<KnownCase> cases = {
      {"VT52 Up", "\x1b" "A", {Scan(72)}, {Scan(30)}},
      {"Alt with VT52 Up", "\x1b\x1b" "A", {Scan(152)}, {"\x1b", Scan(30)}},
      {"SCO F1 in place of a mouse report", "\x1b[Mabc", {Scan(59), "a", "b", "c"}, {}},
      {"rxvt Shift+Insert", "\x1b[2$", {Scan(82)}, {Scan(82)}},
      {"8-bit CSI Home", "\x9bH", {Scan(71)}, {"H"}},
      {"a key that begins with another control byte", "\x1eq", {Scan(59)}, {"\x1e", "q"}},
      {"VT52 keypad 7", "\x1b?w", {"7"}, {Scan(53), "w"}},
      {"a key the PC keyboard lacks, in an SS3 code", "\x1bOw", {}, {"7"}},
      {"the longest known sequence wins", "\x1bOPx", {Scan(60)}, {Scan(59), "x"}},
      {"a shorter one once no longer one can follow", "\x1bOPq", {Scan(59), "q"}, {Scan(59), "q"}},
      {"a known prefix that goes on as no key is typed", "\x1e" "a", {"\x1e", "a"}, {"\x1e", "a"}},
      {"a known prefix cut short by a pause", "\x1b?", {Scan(53)}, {Scan(53)}},
  };
  // clang-format on
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Known sequences are tried first and the longest wins: ESC O P x gives F2 (60), while ESC O P
    // q falls back to F1 (59) and then q. If none is completed, the bytes are read by the usual
    // rules, so 0x1E and a stay two keys. Alt works on known sequences as well: ESC before the
    // VT52 Up gives 152.
    KeyDecoder described(true, known);
    EXPECT_EQ(Decode(described, c.bytes), c.with_description);
    // Without the list ESC [ M is a mouse report that swallows abc, and 0x9B is a stray
    // continuation byte that is dropped. ESC O w is keypad 7, counted from p for 0; the list names
    // it with NoKey, which consumes the bytes and types nothing.
    KeyDecoder plain;
    EXPECT_EQ(Decode(plain, c.bytes), c.without);
  }
}

TEST(KeyDecoderTest, APasteGivesOnlyItsDigitsAndOnlyWhileTheyAreAccepted) {
  // The paste holds letters, an arrow sequence, Enter and a blank besides its digits, and only 1,
  // 2 and 3 may get through. The 4 follows the end mark and is an ordinary key, so it arrives
  // either way. A paste can thus fill in a number but not confirm it or answer a question.
  const std::string paste = "\x1b[200~a1\x1b[A2\r y3\x1b[201~4";
  KeyDecoder accepting;
  accepting.AcceptPastedDigits(true);
  EXPECT_EQ(Decode(accepting, paste), (std::vector<KeyString>{"1", "2", "3", "4"}));
  KeyDecoder refusing;
  EXPECT_EQ(Decode(refusing, paste), (std::vector<KeyString>{"4"}));
}

TEST(KeyDecoderTest, WithoutUtf8EachHighByteIsALatin1Character) {
  // false turns UTF-8 off. 0xE9 is then é, which the code page has at 0x82. As UTF-8 it would
  // start a three-byte character, and q would cut it short.
  KeyDecoder decoder(false);
  EXPECT_EQ(Decode(decoder, "\xe9q"), (std::vector<KeyString>{"\x82", "q"}));
}

}  // namespace
}  // namespace tamberlyx
