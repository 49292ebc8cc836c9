#include "console/KeyCodes.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/Cp437.h"

namespace tamberlyx {

namespace {

// Scan codes of each grey key: alone (or with Shift), with Ctrl, with Alt;
// 0 where the BIOS reports nothing. Indexed by GreyKey.
struct GreyCodes {
  int plain;
  int ctrl;
  int alt;
};
constexpr std::array<GreyCodes, 12> kGreyCodes = {{
    {72, 141, 152},  // Up
    {80, 145, 160},  // Down
    {75, 115, 155},  // Left
    {77, 116, 157},  // Right
    {71, 119, 151},  // Home
    {79, 117, 159},  // End
    {73, 132, 153},  // PgUp
    {81, 118, 161},  // PgDn
    {82, 146, 162},  // Ins
    {83, 147, 163},  // Del
    {76, 143, 0},    // keypad centre
    {0, 148, 165},   // Tab: alone it is the character 9; Shift+Tab below
}};
constexpr int kShiftTab = 15;
// Ctrl+2 (Ctrl+@) types the character 0, which the BIOS reports as 0, 3.
constexpr int kCtrlTwo = 3;

// The US keyboard's punctuation keys, indexed by UsPunctuationKey: what each
// types unshifted and shifted, and the scan code the BIOS gives it with Alt
// (0 for the space bar: Alt with it types the blank).
struct UsPunctuation {
  char32_t unshifted;
  char32_t shifted;
  int alt_code;
};
constexpr std::array<UsPunctuation, 12> kUsPunctuation = {{
    {U'-', U'_', 130},
    {U'=', U'+', 131},
    {U'[', U'{', 26},
    {U']', U'}', 27},
    {U';', U':', 39},
    {U'\'', U'"', 40},
    {U'`', U'~', 41},
    {U'\\', U'|', 43},
    {U',', U'<', 51},
    {U'.', U'>', 52},
    {U'/', U'?', 53},
    {U' ', U' ', 0},
}};

// Alt with the letters of the US keyboard's rows: each row's scan codes
// count up from its first letter's.
struct LetterRow {
  std::string_view letters;
  int first_code;
};
constexpr std::array<LetterRow, 3> kLetterRows = {{{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}}};

// The digits' shifted characters, from 1 to 0.
constexpr std::string_view kShiftedDigits = "!@#$%^&*()";
constexpr std::string_view kDigits = "1234567890";

const UsPunctuation* FindPunctuation(char32_t character) {
  for (const UsPunctuation& key : kUsPunctuation) {
    if (character == key.unshifted || character == key.shifted) return &key;
  }
  return nullptr;
}

// The key of the US keyboard that types `character`, as the character it
// types unshifted; `character` itself when it is not a shifted one.
char32_t UnshiftedKey(char32_t character) {
  if (character >= 'A' && character <= 'Z') return character + 32;
  const std::size_t at = character < 128 ? kShiftedDigits.find(static_cast<char>(character)) : std::string_view::npos;
  if (at != std::string_view::npos) return static_cast<char32_t>(kDigits[at]);
  if (const UsPunctuation* key = FindPunctuation(character)) return key->unshifted;
  return character;
}

}  // namespace

KeyCode KeyCode::Of(const KeyString& key) {
  if (key.size() == 1) return {static_cast<unsigned char>(key[0]), 0};
  if (key.size() == 2 && key[0] == '\0') return {0, static_cast<unsigned char>(key[1])};
  return {};
}

KeyCode KeyCode::InCapitals() const {
  return TypesFrom('a', 'z') ? KeyCode{static_cast<unsigned char>(character - 32), 0} : *this;
}

KeyCode KeyCode::InSmallLetters() const {
  return TypesFrom('A', 'Z') ? KeyCode{static_cast<unsigned char>(character + 32), 0} : *this;
}

KeyString ExtendedKey(int scan_code) { return ByteString(1, '\0') + OneByte(scan_code); }

std::optional<KeyString> GreyKeyString(GreyKey key, Modifiers modifiers) {
  const GreyCodes& codes = kGreyCodes[static_cast<std::size_t>(key)];
  int code = codes.plain;
  if (modifiers.alt) {
    code = codes.alt;
  } else if (modifiers.ctrl) {
    code = codes.ctrl;
  } else if (key == GreyKey::kTab) {
    code = modifiers.shift ? kShiftTab : 0;
  }
  if (code == 0) return std::nullopt;
  return ExtendedKey(code);
}

std::optional<KeyString> FunctionKeyString(int number, Modifiers modifiers) {
  if (number < 1 || number > 12) return std::nullopt;
  // F1-F10 and F11-F12 were numbered apart: the second pair came with the
  // enhanced keyboard, after every other code was taken.
  const int plain = number <= 10 ? 58 + number : 122 + number;
  if (modifiers.alt) return ExtendedKey(number <= 10 ? plain + 45 : plain + 6);
  if (modifiers.ctrl) return ExtendedKey(number <= 10 ? plain + 35 : plain + 4);
  if (modifiers.shift) return ExtendedKey(number <= 10 ? plain + 25 : plain + 2);
  return ExtendedKey(plain);
}

std::optional<KeyString> AltKeyString(char32_t character) {
  switch (character) {
    case 8:
    case 127: return ExtendedKey(14);
    case 9: return ExtendedKey(165);
    case 10:
    case 13: return ExtendedKey(28);
    case 27: return ExtendedKey(1);
    case ' ': return OneByte(' ');
    default: break;
  }
  if (character >= 1 && character <= 26) character += 'a' - 1;
  const char32_t key = UnshiftedKey(character);
  if (key >= '1' && key <= '9') return ExtendedKey(static_cast<int>(120 + key - '1'));
  if (key == '0') return ExtendedKey(129);
  if (const UsPunctuation* punctuation = FindPunctuation(key)) return ExtendedKey(punctuation->alt_code);
  if (key >= 128) return std::nullopt;
  for (const LetterRow& row : kLetterRows) {
    const std::size_t at = row.letters.find(static_cast<char>(key));
    if (at != std::string_view::npos) return ExtendedKey(row.first_code + static_cast<int>(at));
  }
  return std::nullopt;
}

char32_t UsPunctuationCharacter(UsPunctuationKey key) {
  return kUsPunctuation[static_cast<std::size_t>(key)].unshifted;
}

std::optional<KeyString> KeyStringForCharacter(char32_t character) {
  if (character == 0) return ExtendedKey(kCtrlTwo);
  if (character == 127 || character == kBackspace) return OneByte(kBackspace);
  if (character == 10 || character == kEnter) return OneByte(kEnter);
  if (character < 128) return OneByte(static_cast<int>(character));
  if (auto byte = Cp437Byte(character)) return OneByte(*byte);
  return std::nullopt;
}

NamedKey Grey(GreyKey key, Modifiers modifiers) { return {NamedKey::Kind::kGrey, static_cast<int>(key), modifiers}; }

NamedKey Function(int number, Modifiers modifiers) { return {NamedKey::Kind::kFunction, number, modifiers}; }

NamedKey Character(char32_t character, Modifiers modifiers) {
  return {NamedKey::Kind::kCharacter, static_cast<int>(character), modifiers};
}

NamedKey NoKey() { return {NamedKey::Kind::kNone, 0, {}}; }

std::optional<KeyString> KeyStringOf(const NamedKey& key) {
  switch (key.kind) {
    case NamedKey::Kind::kGrey: return GreyKeyString(static_cast<GreyKey>(key.code), key.modifiers);
    case NamedKey::Kind::kFunction: return FunctionKeyString(key.code, key.modifiers);
    case NamedKey::Kind::kNone: return std::nullopt;
    case NamedKey::Kind::kCharacter: break;
  }
  const auto character = static_cast<char32_t>(key.code);
  return key.modifiers.alt ? AltKeyString(character) : KeyStringForCharacter(character);
}

}  // namespace tamberlyx
