/*
 * Hands made-up browser key events to ReadBrowserKey and compares both parts of its answer: the
 * action, which says who gets the key, and the bytes the program reads. Small helpers build the
 * events, one for each modifier, and each test passes a table of them to Check. The tables are
 * grouped by modifier and kind of key, because the same key moves between program, browser and
 * both as Alt, Ctrl or the system key joins it. No state passes from one case to the next.
 */
#include "platform/web/WebKeys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamberlyx {
namespace {

using Action = BrowserKey::Action;

// A key without a character is two bytes, a zero and then its code. The zero needs the count
// constructor, since a string made from the literal "\0" would end before it and be empty. Codes
// over 127, such as 165, keep their bit pattern in the cast even where char is signed.
std::string Extended(int code) { return std::string(1, '\0') + static_cast<char>(code); }
std::string Byte(int code) { return std::string(1, static_cast<char>(code)); }

// One event and the full answer expected for it. For kShared the key is filled in as well, because
// the program reads it although the browser acts on it too.
struct Case {
  const char* label;
  BrowserKeyEvent event;
  Action action;
  std::string key;  // empty where the program reads nothing
};

// The flags are set by position after key and code: Shift, Ctrl, Alt, the system key, AltGr. These
// helpers and the events written out in the tables depend on that order; as all five are bools,
// swapping two fields would still compile.
BrowserKeyEvent Key(const char* key, const char* code) { return {key, code}; }
BrowserKeyEvent Shift(const char* key, const char* code) { return {key, code, true}; }
BrowserKeyEvent Ctrl(const char* key, const char* code) { return {key, code, false, true}; }
BrowserKeyEvent Alt(const char* key, const char* code) { return {key, code, false, false, true}; }
BrowserKeyEvent Meta(const char* key, const char* code) { return {key, code, false, false, false, true}; }
// AltGr arrives with Ctrl and Alt set as well as its own flag. That flag alone tells a typed "@"
// from a Ctrl+Alt combination, which goes to the browser as Ctrl+Alt+Del does below.
BrowserKeyEvent AltGr(const char* key, const char* code) { return {key, code, false, true, true, false, true}; }

// Uses EXPECT and a trace with the label, so that one wrong row is named and the rows after it
// still run.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const BrowserKey read = ReadBrowserKey(c.event);
    EXPECT_EQ(read.action, c.action);
    EXPECT_EQ(read.key, c.key);
  }
}

// Here the character decides and the key's place does not: e acute on Digit2 gives 0x82, not a
// "2". Names of several letters, such as "Dead" or "Shift", must not be taken for text. The
// malformed rows need a strict UTF-8 decoder: a lax one would turn e0 81 81 into U+0041 and type
// an "A".
TEST(WebKeysTest, CharactersGiveTheirCodePage437Byte) {
  Check({
      {"q", Key("q", "KeyQ"), Action::kProgram, "q"},
      {"Shift+q", Shift("Q", "KeyQ"), Action::kProgram, "Q"},
      {"digit on the keypad", Key("7", "Numpad7"), Action::kProgram, "7"},
      {"blank", Key(" ", "Space"), Action::kProgram, " "},
      {"e acute", Key("\u00e9", "Digit2"), Action::kProgram, Byte(0x82)},
      {"pound sign", Shift("\u00a3", "Digit3"), Action::kProgram, Byte(0x9C)},
      {"AltGr types its character", AltGr("@", "KeyQ"), Action::kProgram, "@"},
      {"a character code page 437 lacks", AltGr("\u20ac", "KeyE"), Action::kBrowser, ""},
      {"an emoji", Key("\U0001F600", ""), Action::kBrowser, ""},
      {"an overlong NUL, not Ctrl+2", Key("\xe0\x80\x80", ""), Action::kBrowser, ""},
      {"an overlong A", Key("\xe0\x81\x81", ""), Action::kBrowser, ""},
      {"a lone surrogate", Key("\xed\xa0\x80", ""), Action::kBrowser, ""},
      {"a dead key", Key("Dead", "BracketLeft"), Action::kBrowser, ""},
      {"the key of an input method", Key("Process", "KeyA"), Action::kBrowser, ""},
      {"Shift alone", Shift("Shift", "ShiftLeft"), Action::kBrowser, ""},
      {"Caps Lock", Key("CapsLock", "CapsLock"), Action::kBrowser, ""},
  });
}

// Tab alone is left to the browser so that the keyboard can still leave the page's element; with
// Alt it has a code of its own and both sides get it.
TEST(WebKeysTest, ControlKeysGiveTheirCodes) {
  Check({
      {"Enter", Key("Enter", "Enter"), Action::kProgram, Byte(13)},
      {"keypad Enter", Key("Enter", "NumpadEnter"), Action::kProgram, Byte(13)},
      {"Backspace", Key("Backspace", "Backspace"), Action::kProgram, Byte(8)},
      {"Esc", Key("Escape", "Escape"), Action::kProgram, Byte(27)},
      {"Tab moves the page's focus", Key("Tab", "Tab"), Action::kBrowser, ""},
      {"Shift+Tab moves it back", Shift("Tab", "Tab"), Action::kBrowser, ""},
      {"Alt+Tab", Alt("Tab", "Tab"), Action::kShared, Extended(165)},
  });
}

// F1 to F10 run from 59 to 68, but F11 and F12 go on at 133 and 134, so one formula cannot cover
// all twelve. For the keypad the key's name decides: Numpad8 named "ArrowUp" gives 72, while
// Numpad7 named "7" in the first test gives the digit.
TEST(WebKeysTest, GreyAndFunctionKeysGiveTheirScanCodes) {
  Check({
      {"Up", Key("ArrowUp", "ArrowUp"), Action::kProgram, Extended(72)},
      {"Down", Key("ArrowDown", "ArrowDown"), Action::kProgram, Extended(80)},
      {"Left", Key("ArrowLeft", "ArrowLeft"), Action::kProgram, Extended(75)},
      {"Right", Key("ArrowRight", "ArrowRight"), Action::kProgram, Extended(77)},
      {"Home", Key("Home", "Home"), Action::kProgram, Extended(71)},
      {"End", Key("End", "End"), Action::kProgram, Extended(79)},
      {"PgUp", Key("PageUp", "PageUp"), Action::kProgram, Extended(73)},
      {"PgDn", Key("PageDown", "PageDown"), Action::kProgram, Extended(81)},
      {"Ins", Key("Insert", "Insert"), Action::kProgram, Extended(82)},
      {"Del", Key("Delete", "Delete"), Action::kProgram, Extended(83)},
      {"keypad 5 without Num Lock", Key("Clear", "Numpad5"), Action::kProgram, Extended(76)},
      {"keypad 8 without Num Lock", Key("ArrowUp", "Numpad8"), Action::kProgram, Extended(72)},
      {"Shift+Up gives Up", Shift("ArrowUp", "ArrowUp"), Action::kProgram, Extended(72)},
      {"F1", Key("F1", "F1"), Action::kProgram, Extended(59)},
      {"F10", Key("F10", "F10"), Action::kProgram, Extended(68)},
      {"F11", Key("F11", "F11"), Action::kProgram, Extended(133)},
      {"F12", Key("F12", "F12"), Action::kProgram, Extended(134)},
      {"Shift+F1", Shift("F1", "F1"), Action::kProgram, Extended(84)},
      {"F13 is not a PC key", Key("F13", "F13"), Action::kBrowser, ""},
      {"F0 is no key", Key("F0", ""), Action::kBrowser, ""},
  });
}

// With Alt, letters, digits and signs go by the key's place, not its character: KeyQ gives 16
// whether the event says "q", "Q", "a" or U+0153. Layouts and macOS change the character, so a
// lookup by it would miss these rows.
TEST(WebKeysTest, AltCombinationsKeepTheirDosCodesAndTheBrowserKeepsTheKey) {
  Check({
      {"Alt+Q", Alt("q", "KeyQ"), Action::kShared, Extended(16)},
      {"Alt+Shift+Q", {"Q", "KeyQ", true, false, true}, Action::kShared, Extended(16)},
      {"Alt+1", Alt("1", "Digit1"), Action::kShared, Extended(120)},
      {"Alt+Q on a French keyboard: the key's place", Alt("a", "KeyQ"), Action::kShared, Extended(16)},
      {"Alt+M on a French keyboard: where US has the semicolon", Alt("m", "Semicolon"), Action::kShared,
       Extended(39)},
      {"Option+Q on macOS types a character", Alt("\u0153", "KeyQ"), Action::kShared, Extended(16)},
      {"Alt+F4", Alt("F4", "F4"), Action::kShared, Extended(107)},
      {"Alt+Up", Alt("ArrowUp", "ArrowUp"), Action::kShared, Extended(152)},
      {"Alt alone", Alt("Alt", "AltLeft"), Action::kBrowser, ""},
  });
}

// Each of these has a code different from the plain key's: Left is 75 alone and 115 with Ctrl. The
// function keys count up from 94, so F5 is 94 + 4 = 98.
TEST(WebKeysTest, CtrlWithGreyAndFunctionKeysKeepsTheirDosCodesAndTheBrowserKeepsTheKey) {
  Check({
      {"Ctrl+Left", Ctrl("ArrowLeft", "ArrowLeft"), Action::kShared, Extended(115)},
      {"Ctrl+PgDn changes tabs", Ctrl("PageDown", "PageDown"), Action::kShared, Extended(118)},
      {"Ctrl+Home", Ctrl("Home", "Home"), Action::kShared, Extended(119)},
      {"Ctrl+F1", Ctrl("F1", "F1"), Action::kShared, Extended(94)},
      {"Ctrl+F5 reloads", Ctrl("F5", "F5"), Action::kShared, Extended(98)},
  });
}

// For Ctrl+C a Latin letter goes before the place: "c" on KeyI stops, "j" on KeyC does not. Only
// when the character is no Latin letter, as with Cyrillic U+0441, does KeyC decide. Stopping
// carries no key bytes.
TEST(WebKeysTest, CtrlWithCharactersAndTheSystemKeyAreTheBrowsersExceptCtrlC) {
  Check({
      {"Ctrl+C", Ctrl("c", "KeyC"), Action::kStop, ""},
      {"Ctrl+Shift+C is still Ctrl+C", {"C", "KeyC", true, true}, Action::kStop, ""},
      {"Ctrl+C on a keyboard whose C is elsewhere", Ctrl("c", "KeyI"), Action::kStop, ""},
      {"Ctrl+J where a US keyboard has C", Ctrl("j", "KeyC"), Action::kBrowser, ""},
      {"Ctrl+C with Cyrillic letters", Ctrl("\u0441", "KeyC"), Action::kStop, ""},
      {"Ctrl+T opens a tab", Ctrl("t", "KeyT"), Action::kBrowser, ""},
      {"Ctrl+M would be Enter", Ctrl("m", "KeyM"), Action::kBrowser, ""},
      {"Ctrl+H would be Backspace", Ctrl("h", "KeyH"), Action::kBrowser, ""},
      {"Ctrl+Enter", Ctrl("Enter", "Enter"), Action::kBrowser, ""},
      {"Ctrl+Alt+Del", {"Delete", "Delete", false, true, true}, Action::kBrowser, ""},
      {"Command+Q", Meta("q", "KeyQ"), Action::kBrowser, ""},
      {"Command+C", Meta("c", "KeyC"), Action::kBrowser, ""},
  });
}

}  // namespace
}  // namespace tamberlyx
