#include "platform/windows/WindowsKeys.h"

#include <algorithm>
#include <array>

#include "console/KeyCodes.h"

namespace tamberlyx {

namespace {

// Virtual-key codes and control-key state bits of the Windows console
// (VK_BACK ..., LEFT_ALT_PRESSED ... in its headers).
constexpr int kVkBack = 0x08;
constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkMenu = 0x12;
constexpr int kVkEscape = 0x1B;
constexpr int kVkNumpad0 = 0x60;
constexpr int kVkNumpad9 = 0x69;
constexpr int kVkF1 = 0x70;
constexpr int kVkF12 = 0x7B;

constexpr std::uint32_t kRightAltPressed = 0x0001;
constexpr std::uint32_t kLeftAltPressed = 0x0002;
constexpr std::uint32_t kRightCtrlPressed = 0x0004;
constexpr std::uint32_t kLeftCtrlPressed = 0x0008;
constexpr std::uint32_t kShiftPressed = 0x0010;
constexpr std::uint32_t kEnhancedKey = 0x0100;

struct GreyVirtualKey {
  int virtual_key;
  GreyKey key;
};

// The keys of the grey block and of the keypad with Num Lock off.
constexpr std::array<GreyVirtualKey, 11> kGreyKeys = {{
    {0x26, GreyKey::kUp},        // VK_UP
    {0x28, GreyKey::kDown},      // VK_DOWN
    {0x25, GreyKey::kLeft},      // VK_LEFT
    {0x27, GreyKey::kRight},     // VK_RIGHT
    {0x24, GreyKey::kHome},      // VK_HOME
    {0x23, GreyKey::kEnd},       // VK_END
    {0x21, GreyKey::kPageUp},    // VK_PRIOR
    {0x22, GreyKey::kPageDown},  // VK_NEXT
    {0x2D, GreyKey::kInsert},    // VK_INSERT
    {0x2E, GreyKey::kDelete},    // VK_DELETE
    {0x0C, GreyKey::kCentre},    // VK_CLEAR: keypad 5
}};

// Keys that type nothing and that the BIOS keeps to itself: Shift, Ctrl, Alt
// (either side), the lock keys, the Windows and menu keys, Pause, Print Screen.
constexpr std::array<int, 17> kSilentKeys = {0x10, 0x11, 0x12, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,
                                             0x14, 0x90, 0x91, 0x5B, 0x5C, 0x5D, 0x13, 0x2C};

struct PunctuationVirtualKey {
  int virtual_key;
  UsPunctuationKey key;
};

// The virtual keys of the US layout's punctuation keys, for Alt combinations
// that arrive without a character.
constexpr std::array<PunctuationVirtualKey, 12> kPunctuationKeys = {{
    {0xBA, UsPunctuationKey::kSemicolon},     // VK_OEM_1
    {0xBB, UsPunctuationKey::kEqual},         // VK_OEM_PLUS
    {0xBC, UsPunctuationKey::kComma},         // VK_OEM_COMMA
    {0xBD, UsPunctuationKey::kMinus},         // VK_OEM_MINUS
    {0xBE, UsPunctuationKey::kPeriod},        // VK_OEM_PERIOD
    {0xBF, UsPunctuationKey::kSlash},         // VK_OEM_2
    {0xC0, UsPunctuationKey::kBackquote},     // VK_OEM_3
    {0xDB, UsPunctuationKey::kBracketLeft},   // VK_OEM_4
    {0xDC, UsPunctuationKey::kBackslash},     // VK_OEM_5
    {0xDD, UsPunctuationKey::kBracketRight},  // VK_OEM_6
    {0xDE, UsPunctuationKey::kQuote},         // VK_OEM_7
    {0x20, UsPunctuationKey::kSpace},         // VK_SPACE
}};

template <typename Table>
bool Contains(const Table& table, int value) {
  return std::find(table.begin(), table.end(), value) != table.end();
}

Modifiers ModifiersOf(std::uint32_t state) {
  return {(state & kShiftPressed) != 0, (state & (kLeftCtrlPressed | kRightCtrlPressed)) != 0,
          (state & (kLeftAltPressed | kRightAltPressed)) != 0};
}

std::optional<GreyKey> GreyKeyOf(int virtual_key) {
  for (const GreyVirtualKey& grey : kGreyKeys) {
    if (grey.virtual_key == virtual_key) return grey.key;
  }
  return std::nullopt;
}

// The character the key types unshifted on the US layout, or 0.
char32_t UsCharacter(int virtual_key) {
  if (virtual_key >= 'A' && virtual_key <= 'Z') return static_cast<char32_t>(virtual_key + 32);
  if (virtual_key >= '0' && virtual_key <= '9') return static_cast<char32_t>(virtual_key);
  for (const PunctuationVirtualKey& key : kPunctuationKeys) {
    if (key.virtual_key == virtual_key) return UsPunctuationCharacter(key.key);
  }
  return 0;
}

// Esc, Tab, Backspace and Enter by their virtual key, since the character
// they come with differs between consoles (wine gives Esc none).
std::optional<KeyString> EditingKey(int virtual_key, Modifiers modifiers, bool& known) {
  known = true;
  switch (virtual_key) {
    case kVkEscape: return modifiers.alt ? AltKeyString(27) : OneByte(kEscape);
    case kVkBack: return modifiers.alt ? AltKeyString(8) : OneByte(kBackspace);
    case kVkReturn: return modifiers.alt ? AltKeyString(13) : OneByte(kEnter);
    case kVkTab:
      if (modifiers.shift || modifiers.ctrl || modifiers.alt) return GreyKeyString(GreyKey::kTab, modifiers);
      return OneByte(9);
    default: known = false; return std::nullopt;
  }
}

std::optional<KeyString> CharacterKey(const WindowsKeyEvent& event, Modifiers modifiers) {
  const char16_t character = event.character;
  if (character >= 0xD800 && character <= 0xDFFF) return std::nullopt;
  if (modifiers.alt) {
    // Alt with keypad digits builds a character code, delivered when Alt is let go.
    if (event.virtual_key >= kVkNumpad0 && event.virtual_key <= kVkNumpad9) return std::nullopt;
    // Ctrl with Alt is AltGr: the layout's own character, unless it is a control code.
    if (!modifiers.ctrl || character < 32) return AltKeyString(character);
  }
  return KeyStringForCharacter(character);
}

}  // namespace

std::optional<KeyString> KeyStringForKeyEvent(const WindowsKeyEvent& event) {
  if (!event.key_down) return std::nullopt;
  if (Contains(kSilentKeys, event.virtual_key)) return std::nullopt;
  const Modifiers modifiers = ModifiersOf(event.control_state);
  bool known = false;
  std::optional<KeyString> editing = EditingKey(event.virtual_key, modifiers, known);
  if (known) return editing;
  if (auto grey = GreyKeyOf(event.virtual_key)) {
    // Alt with a keypad key (not a grey one) is part of an Alt+keypad code.
    if (modifiers.alt && (event.control_state & kEnhancedKey) == 0) return std::nullopt;
    return GreyKeyString(*grey, modifiers);
  }
  if (event.virtual_key >= kVkF1 && event.virtual_key <= kVkF12) {
    return FunctionKeyString(event.virtual_key - kVkF1 + 1, modifiers);
  }
  if (event.character != 0) return CharacterKey(event, modifiers);
  if (modifiers.alt) {
    if (const char32_t us = UsCharacter(event.virtual_key)) return AltKeyString(us);
  }
  return std::nullopt;
}

std::optional<KeyString> WindowsKeyReader::Take(const WindowsKeyEvent& event) {
  if (event.virtual_key == kVkMenu) {
    const bool composed = !event.key_down && keypad_digits_ && event.character != 0;
    keypad_digits_ = false;
    return composed ? KeyStringForCharacter(event.character) : std::nullopt;
  }
  const bool alt = (event.control_state & (kLeftAltPressed | kRightAltPressed)) != 0;
  const bool keypad = (event.virtual_key >= kVkNumpad0 && event.virtual_key <= kVkNumpad9) ||
                      (GreyKeyOf(event.virtual_key) && (event.control_state & kEnhancedKey) == 0);
  if (event.key_down && alt && keypad) keypad_digits_ = true;
  return KeyStringForKeyEvent(event);
}

}  // namespace tamberlyx
