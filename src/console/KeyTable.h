#pragma once

#include <optional>
#include <string_view>

#include "console/ByteString.h"

namespace tamberlyx {

// The KeyString of a typed character: its byte for ASCII (127 and 8 give
// Backspace 8, 10 and 13 give Enter 13), its code page 437 byte above ASCII;
// nullopt for a character the code page lacks.
std::optional<KeyString> KeyStringForCharacter(char32_t character);

// The KeyString of a key the terminal names (curses key names such as
// "KEY_UP", "KEY_F(1)", "kUP5"): 0 and the PC scan code, or the byte of
// Backspace and Enter; nullopt for a key the table does not know.
std::optional<KeyString> KeyStringForKeyName(std::string_view name);

}  // namespace tamberlyx
