#pragma once

#include <optional>
#include <string_view>

#include "console/ByteString.h"
#include "console/KeyCodes.h"

namespace tamberlyx {

// The KeyString of a key the terminal names (curses key names such as
// "KEY_UP", "KEY_F(1)", "kUP5"): 0 and the PC scan code, or the byte of
// Backspace and Enter; nullopt for a key the table does not know.
std::optional<KeyString> KeyStringForKeyName(std::string_view name);

}  // namespace tamberlyx
