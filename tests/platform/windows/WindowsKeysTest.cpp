/*
 * Feeds made-up console key events to the key translation and compares the key strings that come
 * out, so no console is needed. A key string is either one code page 437 byte or a NUL followed by
 * a scan code, as the BIOS gave them. Check passes single events to KeyStringForKeyEvent, which
 * judges each by itself. The last test sends whole sequences through WindowsKeyReader, because
 * what an Alt key-up means depends on the events before it.
 */
#include "platform/windows/WindowsKeys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamberlyx {
namespace {

// Control-key state bits as the Windows console sets them.
constexpr std::uint32_t kRightAlt = 0x0001;
constexpr std::uint32_t kLeftAlt = 0x0002;
constexpr std::uint32_t kRightCtrl = 0x0004;
constexpr std::uint32_t kLeftCtrl = 0x0008;
constexpr std::uint32_t kShift = 0x0010;
// A toggle, not a held key: it is set in the state of any key pressed while Num Lock is on.
constexpr std::uint32_t kNumLock = 0x0020;
// Tells the grey cursor keys from the keypad keys that share their virtual key and scan code. With
// Alt held this decides the result: grey Up gives 152, while keypad 3 without the flag gives
// nothing.
constexpr std::uint32_t kEnhanced = 0x0100;

// Expected keys are one or two bytes long, so this word cannot be mistaken for one.
const std::string kNothing = "nothing";

// The NUL is built by count because the literal "\0" would make an empty string. Codes above 127,
// such as 148, keep their byte value in the cast.
std::string Extended(int code) { return std::string(1, '\0') + static_cast<char>(code); }
std::string Byte(int code) { return std::string(1, static_cast<char>(code)); }

struct Case {
  const char* label;
  WindowsKeyEvent event;
  std::string expected;  // kNothing for no key
};

WindowsKeyEvent Down(int vk, int scan, char16_t character, std::uint32_t state = 0) {
  return {true, 1, vk, scan, character, state};
}
WindowsKeyEvent Up(int vk, int scan, char16_t character, std::uint32_t state = 0) {
  return {false, 1, vk, scan, character, state};
}

// The events are independent of each other, so cases can be added in any order. An event without a
// key is turned into kNothing, which lets one comparison cover both outcomes.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<KeyString> key = KeyStringForKeyEvent(c.event);
    EXPECT_EQ(key.value_or(kNothing), c.expected);
  }
}

// The character decides here, even where the virtual key is 0 or, for pasted text, 0xE7. U+00E9
// becomes 0x82, while the euro sign and half a surrogate pair have no byte and give nothing. Ctrl
// with a letter gives its control code, so Ctrl+Z is 26, but Ctrl+J becomes 13 and not 10, the
// same as Enter.
TEST(WindowsKeysTest, CharactersGiveTheirCodePage437Byte) {
  Check({
      {"q", Down(0x51, 0x10, u'q'), "q"},
      {"Shift+q", Down(0x51, 0x10, u'Q', kShift), "Q"},
      {"digit", Down(0x32, 0x03, u'2'), "2"},
      {"blank", Down(0x20, 0x39, u' '), " "},
      {"keypad 7 with Num Lock", Down(0x67, 0x47, u'7', kNumLock), "7"},
      {"keypad point with Num Lock", Down(0x6E, 0x53, u'.', kNumLock), "."},
      {"e acute (wine gives no virtual key)", Down(0x00, 0x00, u'\u00e9'), Byte(0x82)},
      {"pound sign", Down(0xDE, 0x2B, u'\u00a3', kShift), Byte(0x9C)},
      {"a character code page 437 lacks", Down(0x45, 0x12, u'\u20ac', kRightAlt | kLeftCtrl), kNothing},
      {"half of a surrogate pair", Down(0x00, 0x00, u'\xd83d'), kNothing},
      {"Ctrl+A", Down(0x41, 0x1E, u'\x01', kLeftCtrl), Byte(1)},
      {"Ctrl+Z", Down(0x5A, 0x2C, u'\x1a', kRightCtrl), Byte(26)},
      {"Ctrl+H is Backspace", Down(0x48, 0x23, u'\b', kLeftCtrl), Byte(8)},
      {"Ctrl+J is Enter", Down(0x4A, 0x24, u'\n', kLeftCtrl), Byte(13)},
      {"pasted text", Down(0xE7, 0x00, u'x'), "x"},
  });
}

// The character cannot be relied on for these keys: Ctrl+Enter brings a line feed and
// Ctrl+Backspace brings 0x7F, yet they must give 13 and 8, and Esc may bring none. With Shift+Tab
// or with Alt the result is a NUL and the key's scan code, as 0x0F gives 15 and 0x1C gives 28.
// Ctrl+Tab has a code of its own, 148.
TEST(WindowsKeysTest, EditingKeysGoByTheirVirtualKey) {
  Check({
      {"Esc with its character", Down(0x1B, 0x01, u'\x1b'), Byte(27)},
      {"Esc without a character (wine)", Down(0x1B, 0x01, 0), Byte(27)},
      {"Enter", Down(0x0D, 0x1C, u'\r'), Byte(13)},
      {"keypad Enter", Down(0x0D, 0x1C, u'\r', kEnhanced), Byte(13)},
      {"Ctrl+Enter", Down(0x0D, 0x1C, u'\n', kLeftCtrl), Byte(13)},
      {"Backspace", Down(0x08, 0x0E, u'\b'), Byte(8)},
      {"Ctrl+Backspace", Down(0x08, 0x0E, u'\x7f', kLeftCtrl), Byte(8)},
      {"Tab", Down(0x09, 0x0F, u'\t'), Byte(9)},
      {"Shift+Tab", Down(0x09, 0x0F, u'\t', kShift), Extended(15)},
      {"Ctrl+Tab", Down(0x09, 0x0F, u'\t', kLeftCtrl), Extended(148)},
      {"Alt+Esc", Down(0x1B, 0x01, u'\x1b', kLeftAlt), Extended(1)},
      {"Alt+Backspace", Down(0x08, 0x0E, u'\b', kLeftAlt), Extended(14)},
      {"Alt+Enter", Down(0x0D, 0x1C, u'\r', kLeftAlt), Extended(28)},
  });
}

// Without Ctrl or Alt a cursor key gives its scan code, so Up with 0x48 gives 72 with or without
// the enhanced flag, and Shift+Left stays 75. Ctrl has separate codes, such as 115 for Left. Alt
// with a grey key adds 80: 72 becomes 152 and 83 becomes 163. F1 to F10 start at 59, 84, 94 and
// 104 for plain, Shift, Ctrl and Alt. F11 and F12 leave their scan codes 87 and 88 for 133 and
// 134, and F13 has no key.
TEST(WindowsKeysTest, KeysWithoutACharacterGiveTheirBiosScanCode) {
  Check({
      {"Up", Down(0x26, 0x48, 0, kEnhanced), Extended(72)},
      {"Down", Down(0x28, 0x50, 0, kEnhanced), Extended(80)},
      {"Left", Down(0x25, 0x4B, 0, kEnhanced), Extended(75)},
      {"Right", Down(0x27, 0x4D, 0, kEnhanced), Extended(77)},
      {"Home", Down(0x24, 0x47, 0, kEnhanced), Extended(71)},
      {"End", Down(0x23, 0x4F, 0, kEnhanced), Extended(79)},
      {"PgUp", Down(0x21, 0x49, 0, kEnhanced), Extended(73)},
      {"PgDn", Down(0x22, 0x51, 0, kEnhanced), Extended(81)},
      {"Ins", Down(0x2D, 0x52, 0, kEnhanced), Extended(82)},
      {"Del", Down(0x2E, 0x53, 0, kEnhanced), Extended(83)},
      {"keypad 8 without Num Lock", Down(0x26, 0x48, 0), Extended(72)},
      {"keypad 5 without Num Lock", Down(0x0C, 0x4C, 0), Extended(76)},
      {"Up (wine: no enhanced flag)", Down(0x26, 0x48, 0), Extended(72)},
      {"Shift+Left", Down(0x25, 0x4B, 0, kShift | kEnhanced), Extended(75)},
      {"Ctrl+Left", Down(0x25, 0x4B, 0, kLeftCtrl | kEnhanced), Extended(115)},
      {"Ctrl+Right", Down(0x27, 0x4D, 0, kRightCtrl | kEnhanced), Extended(116)},
      {"Ctrl+Up", Down(0x26, 0x48, 0, kLeftCtrl), Extended(141)},
      {"Ctrl+Home", Down(0x24, 0x47, 0, kLeftCtrl | kEnhanced), Extended(119)},
      {"Ctrl+PgUp", Down(0x21, 0x49, 0, kLeftCtrl | kEnhanced), Extended(132)},
      {"Alt+grey Up", Down(0x26, 0x48, 0, kLeftAlt | kEnhanced), Extended(152)},
      {"Alt+grey Del", Down(0x2E, 0x53, 0, kLeftAlt | kEnhanced), Extended(163)},
      {"F1", Down(0x70, 0x3B, 0), Extended(59)},
      {"F10", Down(0x79, 0x44, 0), Extended(68)},
      {"F11", Down(0x7A, 0x57, 0), Extended(133)},
      {"F12", Down(0x7B, 0x58, 0), Extended(134)},
      {"Shift+F1", Down(0x70, 0x3B, 0, kShift), Extended(84)},
      {"Ctrl+F1", Down(0x70, 0x3B, 0, kLeftCtrl), Extended(94)},
      {"Alt+F1", Down(0x70, 0x3B, 0, kLeftAlt), Extended(104)},
      {"Shift+F12", Down(0x7B, 0x58, 0, kShift), Extended(136)},
      {"Alt+F12", Down(0x7B, 0x58, 0, kLeftAlt), Extended(140)},
      {"F13", Down(0x7C, 0x64, 0), kNothing},
  });
}

// With Alt the place of the key counts and not its character, so q, Q, the control code 0x11 and
// no character at all give the same result for one key. Letters and signs give the scan code
// itself, 0x10 being 16. The digit row and minus add 118: Alt+1 is 2 + 118 = 120 and Alt+minus is
// 12 + 118 = 130. Alt with the blank stays a plain blank.
TEST(WindowsKeysTest, AltCombinationsGiveTheScanCodeOfTheUsKey) {
  Check({
      {"Alt+q (wine)", Down(0x51, 0x10, u'q', kLeftAlt), Extended(16)},
      {"Alt+Shift+Q", Down(0x51, 0x10, u'Q', kLeftAlt | kShift), Extended(16)},
      {"right Alt+m, US layout", Down(0x4D, 0x32, u'm', kRightAlt), Extended(50)},
      {"Alt+1", Down(0x31, 0x02, u'1', kLeftAlt), Extended(120)},
      {"Alt+Shift+1 (wine gives !)", Down(0x31, 0x02, u'!', kLeftAlt | kShift), Extended(120)},
      {"Alt+0", Down(0x30, 0x0B, u'0', kLeftAlt), Extended(129)},
      {"Alt+minus", Down(0xBD, 0x0C, u'-', kLeftAlt), Extended(130)},
      {"Alt+a without a character", Down(0x41, 0x1E, 0, kLeftAlt), Extended(30)},
      {"Alt+comma without a character", Down(0xBC, 0x33, 0, kLeftAlt), Extended(51)},
      {"Alt+quote without a character", Down(0xDE, 0x28, 0, kLeftAlt), Extended(40)},
      {"Ctrl+Alt+q as a control code", Down(0x51, 0x10, u'\x11', kLeftAlt | kLeftCtrl), Extended(16)},
      {"Alt+blank", Down(0x20, 0x39, u' ', kLeftAlt), " "},
  });
}

// The character must win over the Alt rule here, or German keyboards could not type "@". Right Alt
// alone, or left Alt with left Ctrl, still gives the scan code, as the cases for Alt+m and
// Ctrl+Alt+q above show.
TEST(WindowsKeysTest, AltGrTypesTheLayoutsCharacter) {
  // AltGr is right Alt with a left Ctrl that Windows adds.
  Check({
      {"AltGr+q on a German layout", Down(0x51, 0x10, u'@', kRightAlt | kLeftCtrl), "@"},
      {"AltGr+8 on a German layout", Down(0x38, 0x09, u'[', kRightAlt | kLeftCtrl), "["},
      {"AltGr+e acute on a Polish layout", Down(0x45, 0x12, u'\u00e9', kRightAlt | kLeftCtrl), Byte(0x82)},
  });
}

// Key-ups are silent so that a press does not count twice. Shift, the lock keys and the like have
// scan codes too, so a missing character alone is not enough to make a key. Digits on the keypad
// with Alt held are parts of a character code that arrives later with the Alt key-up; giving a key
// for each would type them as well.
TEST(WindowsKeysTest, KeyUpsBareShiftKeysAndAltKeypadDigitsGiveNothing) {
  Check({
      {"q let go", Up(0x51, 0x10, u'q'), kNothing},
      {"Esc let go", Up(0x1B, 0x01, 0), kNothing},
      {"Shift", Down(0x10, 0x2A, 0, kShift), kNothing},
      {"Ctrl", Down(0x11, 0x1D, 0, kLeftCtrl), kNothing},
      {"Alt (wine, before Alt+q)", Down(0x12, 0x38, 0, kLeftAlt), kNothing},
      {"left Shift by its own code", Down(0xA0, 0x2A, 0, kShift), kNothing},
      {"Caps Lock", Down(0x14, 0x3A, 0), kNothing},
      {"Num Lock", Down(0x90, 0x45, 0, kEnhanced), kNothing},
      {"Scroll Lock", Down(0x91, 0x46, 0), kNothing},
      {"Windows key", Down(0x5B, 0x5B, 0, kEnhanced), kNothing},
      {"menu key", Down(0x5D, 0x5D, 0, kEnhanced), kNothing},
      {"Pause", Down(0x13, 0x45, 0), kNothing},
      {"Print Screen", Down(0x2C, 0x37, 0, kEnhanced), kNothing},
      {"an unknown key (wine's Home from a mismatched terminal)", Down(0x00, 0x00, 0), kNothing},
      {"a dead key", Down(0xDD, 0x0D, 0), kNothing},
      {"Alt+keypad 2 with Num Lock", Down(0x62, 0x50, u'2', kLeftAlt | kNumLock), kNothing},
      {"Alt+keypad 2 without a character", Down(0x62, 0x50, 0, kLeftAlt | kNumLock), kNothing},
      {"Alt+keypad 3 without Num Lock", Down(0x22, 0x51, 0, kLeftAlt), kNothing},
  });
}

// An Alt key-up may carry a character in two cases: as the result of a keypad code, which must be
// typed, or as a leftover of the last key, which must not. After Alt+q the leftover q is dropped
// and 16 comes out once. In the case that types A and then presses Alt+n, the keypad digits of the
// first Alt must be forgotten by the second, or its n would be typed after the 49.
TEST(WindowsKeysTest, AnAltKeyUpTypesOnlyTheCharacterOfAnAltKeypadCode) {
  const struct {
    const char* label;
    std::vector<WindowsKeyEvent> events;
    std::vector<std::string> keys;
  } cases[] = {
      {"Alt+0233 on the keypad",
       {Down(0x12, 0x38, 0, kLeftAlt), Down(0x60, 0x52, 0, kLeftAlt | kNumLock),
        Down(0x62, 0x50, 0, kLeftAlt | kNumLock), Down(0x63, 0x51, 0, kLeftAlt | kNumLock),
        Down(0x63, 0x51, 0, kLeftAlt | kNumLock), Up(0x12, 0x38, u'\u00e9')},
       {Byte(0x82)}},
      {"Alt+65 on the keypad without Num Lock",
       {Down(0x12, 0x38, 0, kLeftAlt), Down(0x25, 0x4B, 0, kLeftAlt), Down(0x0C, 0x4C, 0, kLeftAlt),
        Up(0x12, 0x38, u'A')},
       {"A"}},
      {"Alt+q with Alt let go before the q",
       {Down(0x12, 0x38, 0, kLeftAlt), Down(0x51, 0x10, u'q', kLeftAlt), Up(0x12, 0x38, u'q'), Up(0x51, 0x10, u'q')},
       {Extended(16)}},
      {"Alt+1 with Alt let go first",
       {Down(0x12, 0x38, 0, kLeftAlt), Down(0x31, 0x02, u'1', kLeftAlt), Up(0x12, 0x38, u'1')},
       {Extended(120)}},
      {"a keypad code, then Alt+n let go first",
       {Down(0x12, 0x38, 0, kLeftAlt), Down(0x66, 0x4D, 0, kLeftAlt | kNumLock),
        Down(0x65, 0x4C, 0, kLeftAlt | kNumLock), Up(0x12, 0x38, u'A'), Down(0x12, 0x38, 0, kLeftAlt),
        Down(0x4E, 0x31, u'n', kLeftAlt), Up(0x12, 0x38, u'n')},
       {"A", Extended(49)}},
      {"Alt let go alone", {Down(0x12, 0x38, 0, kLeftAlt), Up(0x12, 0x38, 0)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The reader remembers earlier events, so each sequence starts with a fresh one.
    WindowsKeyReader reader;
    std::vector<std::string> keys;
    for (const WindowsKeyEvent& event : c.events) {
      // Events without a key add nothing, so the comparison below also catches a key too many or
      // too few.
      if (auto key = reader.Take(event)) keys.push_back(*key);
    }
    EXPECT_EQ(keys, c.keys);
  }
}

}  // namespace
}  // namespace tamberlyx
