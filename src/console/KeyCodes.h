#pragma once

#include <optional>

#include "text/ByteString.h"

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

// One key press as the screens read it: the character code it types (1 to
// 255), or 0 and the PC BIOS scan code of a key that types none; none at all
// (both 0) where no key was waiting.
struct KeyCode {
  unsigned char character = 0;
  unsigned char scan = 0;

  // The code of the key press `key`, as a host gives it.
  static KeyCode Of(const KeyString& key);

  bool operator==(const KeyCode&) const = default;

  // Whether no key was pressed.
  bool None() const { return character == 0 && scan == 0; }

  // Whether it types `c`.
  bool Types(char c) const { return character == static_cast<unsigned char>(c); }

  // Whether it types a character from `first` to `last`, in code order.
  bool TypesFrom(char first, char last) const {
    return character >= static_cast<unsigned char>(first) && character <= static_cast<unsigned char>(last);
  }

  // The key with a letter a to z typed as A to Z, and the other way round.
  KeyCode InCapitals() const;
  KeyCode InSmallLetters() const;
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
