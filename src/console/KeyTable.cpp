#include "console/KeyTable.h"

#include <array>
#include <string>


namespace tamberlyx {

namespace {

struct NamedKey {
  std::string_view name;
  int scan_code;
};

// Keys without a character code, by their PC BIOS scan code. Shifted grey
// keys give the code of the unshifted key, as on the PC.
constexpr std::array<NamedKey, 34> kNamedKeys = {{
    {"KEY_UP", 72},     {"KEY_DOWN", 80},   {"KEY_LEFT", 75},   {"KEY_RIGHT", 77},
    {"KEY_HOME", 71},   {"KEY_END", 79},    {"KEY_PPAGE", 73},  {"KEY_NPAGE", 81},
    {"KEY_IC", 82},     {"KEY_DC", 83},     {"KEY_B2", 76},     {"KEY_A1", 71},
    {"KEY_A3", 73},     {"KEY_C1", 79},     {"KEY_C3", 81},     {"KEY_BTAB", 15},
    {"KEY_SR", 72},     {"KEY_SF", 80},     {"KEY_SLEFT", 75},  {"KEY_SRIGHT", 77},
    {"KEY_SHOME", 71},  {"KEY_SEND", 79},   {"KEY_SIC", 82},    {"KEY_SDC", 83},
    {"KEY_SNEXT", 81},  {"KEY_SPREVIOUS", 73}, {"kUP5", 141},   {"kDN5", 145},
    {"kLFT5", 115},     {"kRIT5", 116},     {"kEND5", 117},     {"kNXT5", 118},
    {"kHOM5", 119},     {"kPRV5", 132},
}};

// Function keys as curses numbers them (F13-F22 shifted, F25-F34 with Ctrl,
// F49-F58 with Alt), to their scan codes.
std::optional<int> FunctionKeyExtendedKey(int number) {
  if (number >= 1 && number <= 10) return 58 + number;
  if (number == 11) return 133;
  if (number == 12) return 134;
  if (number >= 13 && number <= 22) return 71 + number;
  if (number >= 25 && number <= 34) return 69 + number;
  if (number >= 49 && number <= 58) return 55 + number;
  return std::nullopt;
}

std::optional<int> FunctionKeyNumber(std::string_view name) {
  constexpr std::string_view prefix = "KEY_F(";
  if (name.substr(0, prefix.size()) != prefix || name.back() != ')') return std::nullopt;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - 1);
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int number = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return number;
}

}  // namespace

std::optional<KeyString> KeyStringForKeyName(std::string_view name) {
  if (name == "KEY_BACKSPACE") return OneByte(8);
  if (name == "KEY_ENTER") return OneByte(13);
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == name) return ExtendedKey(key.scan_code);
  }
  if (auto number = FunctionKeyNumber(name)) {
    if (auto code = FunctionKeyExtendedKey(*number)) return ExtendedKey(*code);
  }
  return std::nullopt;
}

}  // namespace tamberlyx
