/*
 * Checks how keys become key strings: one code page byte for a character, or a zero byte and a
 * scan code for a key without one. GreyKeyString, FunctionKeyString, AltKeyString and
 * KeyStringForCharacter each cover one kind of key, and KeyStringOf takes a named key with its
 * modifiers. The expected codes are written out in tables and not computed, so that a wrong rule
 * cannot repeat itself in the test. A result of std::nullopt means that the key types nothing.
 */
#include "console/KeyCodes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tamberlyx {
namespace {

// The zero byte is built by count, because a string made from a literal would end at it and come
// out empty.
KeyString Scan(int code) { return std::string(1, '\0') + OneByte(code); }

// The scan code, or nothing for 0.
std::optional<KeyString> ScanOrNone(int code) {
  if (code == 0) return std::nullopt;
  return Scan(code);
}

// The fields are Shift, Ctrl and Alt, in this order.
constexpr Modifiers kPlain{};
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};
constexpr Modifiers kAlt{false, false, true};

// The PC BIOS keyboard services' codes for the grey keys of the enhanced
// keyboard, written out from its documentation: alone, with Shift, Ctrl, Alt.
TEST(KeyCodesTest, GreyKeysGiveTheBiosScanCodes) {
  struct Row {
    const char* label;
    GreyKey key;
    // 0 stands for no key string: Tab alone gives none as a grey key, nor does Alt with keypad 5.
    int plain, shift, ctrl, alt;
  };
  const std::vector<Row> rows = {
      {"Up", GreyKey::kUp, 72, 72, 141, 152},         {"Down", GreyKey::kDown, 80, 80, 145, 160},
      {"Left", GreyKey::kLeft, 75, 75, 115, 155},     {"Right", GreyKey::kRight, 77, 77, 116, 157},
      {"Home", GreyKey::kHome, 71, 71, 119, 151},     {"End", GreyKey::kEnd, 79, 79, 117, 159},
      {"PgUp", GreyKey::kPageUp, 73, 73, 132, 153},   {"PgDn", GreyKey::kPageDown, 81, 81, 118, 161},
      {"Ins", GreyKey::kInsert, 82, 82, 146, 162},    {"Del", GreyKey::kDelete, 83, 83, 147, 163},
      {"keypad 5", GreyKey::kCentre, 76, 76, 143, 0}, {"Tab", GreyKey::kTab, 0, 15, 148, 165},
  };
  ASSERT_EQ(rows.size(), 12u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(GreyKeyString(row.key, kPlain), ScanOrNone(row.plain));
    EXPECT_EQ(GreyKeyString(row.key, kShift), ScanOrNone(row.shift));
    EXPECT_EQ(GreyKeyString(row.key, kCtrl), ScanOrNone(row.ctrl));
    EXPECT_EQ(GreyKeyString(row.key, kAlt), ScanOrNone(row.alt));
    // With several held, Alt counts over Ctrl and Ctrl over Shift.
    EXPECT_EQ(GreyKeyString(row.key, {true, true, false}), ScanOrNone(row.ctrl));
    EXPECT_EQ(GreyKeyString(row.key, {false, true, true}), ScanOrNone(row.alt));
    EXPECT_EQ(GreyKeyString(row.key, {true, true, true}), ScanOrNone(row.alt));
  }
}

TEST(KeyCodesTest, FunctionKeysGiveTheBiosScanCodes) {
  struct Row {
    int number, plain, shift, ctrl, alt;
  };
  // F1 to F10 run in steps of one from 59, 84, 94 and 104, so Shift+F5 is 84 + 4 = 88. F11 and F12
  // do not continue these rows: 59 + 10 would be 69, but F11 is 133.
  const std::vector<Row> rows = {
      {1, 59, 84, 94, 104},  {2, 60, 85, 95, 105},   {3, 61, 86, 96, 106},     {4, 62, 87, 97, 107},
      {5, 63, 88, 98, 108},  {6, 64, 89, 99, 109},   {7, 65, 90, 100, 110},    {8, 66, 91, 101, 111},
      {9, 67, 92, 102, 112}, {10, 68, 93, 103, 113}, {11, 133, 135, 137, 139}, {12, 134, 136, 138, 140},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(FunctionKeyString(row.number, kPlain), Scan(row.plain));
    EXPECT_EQ(FunctionKeyString(row.number, kShift), Scan(row.shift));
    EXPECT_EQ(FunctionKeyString(row.number, kCtrl), Scan(row.ctrl));
    EXPECT_EQ(FunctionKeyString(row.number, kAlt), Scan(row.alt));
  }
  // Numbers outside 1 to 12 must give nothing and not run on into a neighbouring code.
  for (int number : {0, 13, 24, -1}) EXPECT_EQ(FunctionKeyString(number, kPlain), std::nullopt) << number;
}

// Alt with every ASCII character: the scan code of the key that types it on
// a US keyboard, as the BIOS reports Alt with that key.
TEST(KeyCodesTest, AltWithEveryAsciiCharacterGivesTheBiosScanCode) {
  // clang-format off
  const std::map<char32_t, int> reference = {
      {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23}, {'o', 24},
      {'p', 25}, {'[', 26}, {']', 27}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35},
      {'j', 36}, {'k', 37}, {'l', 38}, {';', 39}, {'\'', 40}, {'`', 41}, {'\\', 43}, {'z', 44}, {'x', 45},
      {'c', 46}, {'v', 47}, {'b', 48}, {'n', 49}, {'m', 50}, {',', 51}, {'.', 52}, {'/', 53}, {'1', 120},
      {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128},
      {'0', 129}, {'-', 130}, {'=', 131},
      // The same keys shifted.
      {'Q', 16}, {'W', 17}, {'E', 18}, {'R', 19}, {'T', 20}, {'Y', 21}, {'U', 22}, {'I', 23}, {'O', 24},
      {'P', 25}, {'{', 26}, {'}', 27}, {'A', 30}, {'S', 31}, {'D', 32}, {'F', 33}, {'G', 34}, {'H', 35},
      {'J', 36}, {'K', 37}, {'L', 38}, {':', 39}, {'"', 40}, {'~', 41}, {'|', 43}, {'Z', 44}, {'X', 45},
      {'C', 46}, {'V', 47}, {'B', 48}, {'N', 49}, {'M', 50}, {'<', 51}, {'>', 52}, {'?', 53}, {'!', 120},
      {'@', 121}, {'#', 122}, {'$', 123}, {'%', 124}, {'^', 125}, {'&', 126}, {'*', 127}, {'(', 128},
      {')', 129}, {'_', 130}, {'+', 131},
      // Esc, Backspace (both codes), Tab, Enter (both codes).
      {27, 1}, {8, 14}, {127, 14}, {9, 165}, {13, 28}, {10, 28},
      // Ctrl with a letter and Alt: the letter's key.
      {1, 30}, {2, 48}, {3, 46}, {4, 32}, {5, 18}, {6, 33}, {7, 34}, {11, 37}, {12, 38}, {14, 49},
      {15, 24}, {16, 25}, {17, 16}, {18, 19}, {19, 31}, {20, 20}, {21, 22}, {22, 47}, {23, 17},
      {24, 45}, {25, 21}, {26, 44},
  };
  // clang-format on
  for (char32_t character = 0; character < 128; ++character) {
    SCOPED_TRACE(static_cast<int>(character));
    // Codes 8, 9, 10 and 13 are also Ctrl with H, I, J and M, but they count as Backspace, Tab and
    // Enter, so 8 gives 14 and not the 35 of H.
    const auto found = reference.find(character);
    // Space is not in the table because Alt leaves it a plain character and the table holds scan
    // codes.
    if (character == ' ') {
      EXPECT_EQ(AltKeyString(character), " ");
    } else if (found != reference.end()) {
      EXPECT_EQ(AltKeyString(character), Scan(found->second));
    } else {
      // Left over are 0 and 28 to 31, which the table does not name.
      EXPECT_EQ(AltKeyString(character), std::nullopt);
    }
  }
  EXPECT_EQ(AltKeyString(U'é'), std::nullopt);
}

// The hosts name the US keyboard's punctuation keys; each types its own character.
TEST(KeyCodesTest, EachUsPunctuationKeyTypesItsCharacter) {
  const std::vector<std::pair<UsPunctuationKey, char32_t>> keys = {
      {UsPunctuationKey::kMinus, '-'},       {UsPunctuationKey::kEqual, '='},
      {UsPunctuationKey::kBracketLeft, '['}, {UsPunctuationKey::kBracketRight, ']'},
      {UsPunctuationKey::kSemicolon, ';'},   {UsPunctuationKey::kQuote, '\''},
      {UsPunctuationKey::kBackquote, '`'},   {UsPunctuationKey::kBackslash, '\\'},
      {UsPunctuationKey::kComma, ','},       {UsPunctuationKey::kPeriod, '.'},
      {UsPunctuationKey::kSlash, '/'},       {UsPunctuationKey::kSpace, ' '},
  };
  for (const auto& [key, character] : keys) {
    SCOPED_TRACE(static_cast<int>(character));
    EXPECT_EQ(UsPunctuationCharacter(key), character);
  }
}

TEST(KeyCodesTest, EveryAsciiCharacterGivesItsByte) {
  for (char32_t character = 1; character < 128; ++character) {
    SCOPED_TRACE(static_cast<int>(character));
    KeyString expected = OneByte(static_cast<int>(character));
    // Many terminals send DEL for Backspace, and a line feed counts as Enter.
    if (character == 127) expected = "\b";
    if (character == 10) expected = "\r";
    EXPECT_EQ(KeyStringForCharacter(character), expected);
  }
  // A lone zero byte would look like the start of the two-byte form, so character 0 becomes scan
  // code 3.
  EXPECT_EQ(KeyStringForCharacter(0), Scan(3));
}

TEST(KeyCodesTest, CharactersBeyondAsciiGiveTheirCodePageByte) {
  const std::vector<std::pair<char32_t, KeyString>> cases = {
      {U'Ç', "\x80"}, {U'ü', "\x81"}, {U'é', "\x82"}, {U'ß', "\xe1"},      {U'£', "\x9c"},
      {U'░', "\xb0"}, {U'╔', "\xc9"}, {U'■', "\xfe"}, {U'\u00a0', "\xff"},
  };
  for (const auto& [character, key] : cases) {
    SCOPED_TRACE(static_cast<int>(character));
    EXPECT_EQ(KeyStringForCharacter(character), key);
  }
  // U+0080 and U+009B would fit in a byte, yet must not become 0x80 or 0x9B: the code page holds
  // other characters there, as Ç shows for 0x80.
  for (char32_t missing : {U'€', U'\u0080', U'\u009b', U'ő'}) {
    EXPECT_EQ(KeyStringForCharacter(missing), std::nullopt) << static_cast<int>(missing);
  }
}

TEST(KeyCodesTest, NamedKeysBecomeTheirKeyStrings) {
  EXPECT_EQ(KeyStringOf(Grey(GreyKey::kUp)), Scan(72));
  EXPECT_EQ(KeyStringOf(Grey(GreyKey::kUp, kAlt)), Scan(152));
  EXPECT_EQ(KeyStringOf(Function(5, kShift)), Scan(88));
  EXPECT_EQ(KeyStringOf(Character('q')), "q");
  EXPECT_EQ(KeyStringOf(Character('q', kAlt)), Scan(16));
  // Shift is already in the capital letter and changes nothing more, while Alt turns the character
  // into a scan code.
  EXPECT_EQ(KeyStringOf(Character('Q', kShift)), "Q");
  // Tab without modifiers gives nothing as a grey key; as character 9 it has its byte.
  EXPECT_EQ(KeyStringOf(Grey(GreyKey::kTab)), std::nullopt);
}

}  // namespace
}  // namespace tamberlyx
