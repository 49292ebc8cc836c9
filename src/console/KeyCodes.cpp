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

// Alt with the keys of the US keyboard's rows, by the character the key types
// unshifted.
constexpr std::string_view kAltRowKeys = "qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
constexpr std::array<int, 35> kAltRowCodes = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                              30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
                                              43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};

// Shifted characters of the US keyboard, and the key that types them unshifted.
constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?";
constexpr std::string_view kUnshifted = "1234567890-=[];'`\\,./";

char32_t UnshiftedKey(char32_t character) {
  if (character >= 'A' && character <= 'Z') return character + 32;
  const std::size_t at = character < 128 ? kShifted.find(static_cast<char>(character)) : std::string_view::npos;
  return at == std::string_view::npos ? character : static_cast<char32_t>(kUnshifted[at]);
}

}  // namespace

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
  if (key == '-') return ExtendedKey(130);
  if (key == '=') return ExtendedKey(131);
  if (key >= 128) return std::nullopt;
  const std::size_t at = kAltRowKeys.find(static_cast<char>(key));
  if (at == std::string_view::npos) return std::nullopt;
  return ExtendedKey(kAltRowCodes[at]);
}

std::optional<KeyString> KeyStringForCharacter(char32_t character) {
  if (character == 0) return ExtendedKey(kCtrlTwo);
  if (character == 127 || character == kBackspace) return OneByte(kBackspace);
  if (character == 10 || character == kEnter) return OneByte(kEnter);
  if (character < 128) return OneByte(static_cast<int>(character));
  if (auto byte = Cp437Byte(character)) return OneByte(*byte);
  return std::nullopt;
}

NamedKey Grey(GreyKey key, Modifiers modifiers) {
  return {NamedKey::Kind::kGrey, static_cast<int>(key), modifiers};
}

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
