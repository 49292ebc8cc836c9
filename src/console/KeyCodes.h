#pragma once

#include <optional>

#include "console/ByteString.h"

namespace tamberlyx {

// The program's key vocabulary, the same on every host. A key press is a
// KeyString: one byte for a character, or 0 and the PC BIOS scan code for a
// key without a character code. Hosts translate their own key names into it.

inline constexpr char kBackspace = 8;
inline constexpr char kEnter = 13;
inline constexpr char kEscape = 27;

// The keys without a character code, other than the function keys.
enum class GreyKey { kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete, kCentre, kTab };

// The shift keys held with a key. When several are held, Alt counts over Ctrl
// and Ctrl over Shift, as the BIOS reports them.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Returns the two-byte KeyString of a key without a character code: 0, `scan_code`.
KeyString ExtendedKey(int scan_code);

// The KeyString of a grey key with `modifiers`, as the BIOS reports it (a
// shifted grey key gives the unshifted code; Tab gives only with a modifier);
// nullopt for a combination the BIOS does not report.
std::optional<KeyString> GreyKeyString(GreyKey key, Modifiers modifiers);

// The KeyString of function key F`number` (1 to 12) with `modifiers`; nullopt
// for another number.
std::optional<KeyString> FunctionKeyString(int number, Modifiers modifiers);

// The keys of the US keyboard that type punctuation, and the space bar, by
// their place. A host names them in its own terms (a virtual-key code, a
// KeyboardEvent.code) for Alt combinations that arrive without a character;
// what each types stands once, here.
enum class UsPunctuationKey {
  kMinus,
  kEqual,
  kBracketLeft,
  kBracketRight,
  kSemicolon,
  kQuote,
  kBackquote,
  kBackslash,
  kComma,
  kPeriod,
  kSlash,
  kSpace,
};

// The character `key` types unshifted on the US keyboard.
char32_t UsPunctuationCharacter(UsPunctuationKey key);

// The KeyString of Alt held with the key that types `character` on a US
// keyboard (letters in either case, digits, punctuation, Backspace, Tab,
// Enter, Esc, and Ctrl+letter codes); nullopt where the BIOS reports nothing.
std::optional<KeyString> AltKeyString(char32_t character);

// The KeyString of a typed character: its byte for ASCII (127 and 8 give
// Backspace 8, 10 and 13 give Enter 13, 0 gives Ctrl+2's 0, 3), its code page
// 437 byte above ASCII; nullopt for a character the code page lacks.
std::optional<KeyString> KeyStringForCharacter(char32_t character);

// A key as a host names it before it becomes a KeyString: a grey key, a
// function key, a typed character, with the shift keys held, or a key the PC
// keyboard lacks (Undo, Help ...), which gives nothing.
struct NamedKey {
  enum class Kind { kGrey, kFunction, kCharacter, kNone };
  Kind kind = Kind::kCharacter;
  int code = 0;  // the GreyKey, the function key's number, or the character
  Modifiers modifiers;
};

// Names a grey key, function key F`number`, or typed `character`.
NamedKey Grey(GreyKey key, Modifiers modifiers = {});
NamedKey Function(int number, Modifiers modifiers = {});
NamedKey Character(char32_t character, Modifiers modifiers = {});
NamedKey NoKey();

// The KeyString of `key` (a character with Alt as AltKeyString gives it;
// Shift and Ctrl are already in a character); nullopt where none exists.
std::optional<KeyString> KeyStringOf(const NamedKey& key);

}  // namespace tamberlyx
