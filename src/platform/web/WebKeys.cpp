#include "platform/web/WebKeys.h"

#include <array>
#include <optional>
#include <string_view>

#include "console/KeyCodes.h"
#include "console/Utf8.h"

namespace tamberlyx {

namespace {

struct NamedGreyKey {
  std::string_view name;
  GreyKey key;
};

// KeyboardEvent.key names of the grey block and of the keypad with Num Lock off.
constexpr std::array<NamedGreyKey, 11> kGreyKeys = {{
    {"ArrowUp", GreyKey::kUp},
    {"ArrowDown", GreyKey::kDown},
    {"ArrowLeft", GreyKey::kLeft},
    {"ArrowRight", GreyKey::kRight},
    {"Home", GreyKey::kHome},
    {"End", GreyKey::kEnd},
    {"PageUp", GreyKey::kPageUp},
    {"PageDown", GreyKey::kPageDown},
    {"Insert", GreyKey::kInsert},
    {"Delete", GreyKey::kDelete},
    {"Clear", GreyKey::kCentre},
}};

struct NamedCharacter {
  std::string_view name;
  char32_t character;
};

// Keys that the browser names but that type a control code.
constexpr std::array<NamedCharacter, 4> kControlKeys = {{
    {"Enter", U'\r'},
    {"Backspace", U'\b'},
    {"Escape", U'\x1b'},
    {"Tab", U'\t'},
}};

struct NamedPunctuationKey {
  std::string_view name;
  UsPunctuationKey key;
};

// KeyboardEvent.code names of the punctuation keys and the space bar.
constexpr std::array<NamedPunctuationKey, 12> kPunctuationKeys = {{
    {"Semicolon", UsPunctuationKey::kSemicolon},
    {"Equal", UsPunctuationKey::kEqual},
    {"Comma", UsPunctuationKey::kComma},
    {"Minus", UsPunctuationKey::kMinus},
    {"Period", UsPunctuationKey::kPeriod},
    {"Slash", UsPunctuationKey::kSlash},
    {"Backquote", UsPunctuationKey::kBackquote},
    {"BracketLeft", UsPunctuationKey::kBracketLeft},
    {"Backslash", UsPunctuationKey::kBackslash},
    {"BracketRight", UsPunctuationKey::kBracketRight},
    {"Quote", UsPunctuationKey::kQuote},
    {"Space", UsPunctuationKey::kSpace},
}};

// The one character `text` holds, or nullopt for none, more than one, or
// bytes the strict UTF-8 decoder rejects (the key then types nothing).
std::optional<char32_t> SingleCharacter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const Utf8Read read = ReadUtf8(text);
  if (!read.valid || read.length != text.size()) return std::nullopt;
  return read.character;
}

// The function key's number for "F1" ... "F12", else 0.
int FunctionKeyNumber(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return 0;
  int number = 0;
  for (char digit : name.substr(1)) {
    if (digit < '0' || digit > '9') return 0;
    number = number * 10 + (digit - '0');
  }
  return number >= 1 && number <= 12 ? number : 0;
}

// What the physical key types unshifted on a US keyboard, from
// KeyboardEvent.code, so that Alt combinations keep their DOS codes on every
// layout (and on macOS, where Option types a character of its own).
std::optional<char32_t> UsCharacterOf(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char32_t>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return static_cast<char32_t>(code[5]);
  }
  for (const NamedPunctuationKey& key : kPunctuationKeys) {
    if (key.name == code) return UsPunctuationCharacter(key.key);
  }
  return std::nullopt;
}

std::optional<NamedKey> NameKey(const BrowserKeyEvent& event, Modifiers modifiers) {
  for (const NamedGreyKey& grey : kGreyKeys) {
    if (grey.name == event.key) return Grey(grey.key, modifiers);
  }
  if (const int number = FunctionKeyNumber(event.key)) return Function(number, modifiers);
  if (event.key == "Tab" && (modifiers.shift || modifiers.alt)) return Grey(GreyKey::kTab, modifiers);
  for (const NamedCharacter& control : kControlKeys) {
    if (control.name == event.key) return Character(control.character, modifiers);
  }
  if (modifiers.alt) {
    if (const std::optional<char32_t> us = UsCharacterOf(event.code)) return Character(*us, modifiers);
  }
  if (const std::optional<char32_t> character = SingleCharacter(event.key)) {
    return Character(*character, modifiers);
  }
  return std::nullopt;
}

}  // namespace

BrowserKey ReadBrowserKey(const BrowserKeyEvent& event) {
  const bool alt = event.alt && !event.alt_graph;
  const bool ctrl = event.ctrl && !event.alt_graph;
  if (event.meta || (ctrl && alt)) return {};
  // The letter C of the layout, or the key where a US keyboard has it when
  // the layout's letters are not Latin.
  const bool latin = event.key.size() == 1;
  if (ctrl && (event.key == "c" || event.key == "C" || (!latin && event.code == "KeyC"))) {
    return {BrowserKey::Action::kStop, {}};
  }
  // Tab and Shift+Tab move the page's focus: no screen takes them, and the
  // page's controls are reached by them.
  if (event.key == "Tab" && !ctrl && !alt) return {};
  const Modifiers modifiers{event.shift, ctrl, alt};
  const std::optional<NamedKey> named = NameKey(event, modifiers);
  // Ctrl with a letter is the browser's (a new tab, the history, ...): as a
  // control code it would act as Enter, Backspace or Esc too.
  if (!named || (ctrl && named->kind == NamedKey::Kind::kCharacter)) return {};
  const std::optional<KeyString> key = KeyStringOf(*named);
  if (!key) return {};
  return {alt || ctrl ? BrowserKey::Action::kShared : BrowserKey::Action::kProgram, *key};
}

}  // namespace tamberlyx
