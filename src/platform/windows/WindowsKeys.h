#pragma once

#include <cstdint>
#include <optional>

#include "text/ByteString.h"

namespace tamberlyx {

// One key event as the Windows console reports it (the fields of a
// KEY_EVENT_RECORD), kept free of windows.h so that the translation can be
// tested anywhere.
struct WindowsKeyEvent {
  bool key_down = true;
  int repeat_count = 1;
  int virtual_key = 0;
  int scan_code = 0;
  char16_t character = 0;
  std::uint32_t control_state = 0;
};

// The KeyString one press of the key in `event` gives, as DOS would report
// it: characters as their byte, keys without a character as 0 and the BIOS
// scan code, Alt combinations by the key's US meaning, AltGr characters as
// characters; nullopt for a key-up (the Alt key-up that carries a character
// included), a bare Shift, Ctrl, Alt or lock key, and keys DOS did not
// report. The repeat count is left to the caller.
std::optional<KeyString> KeyStringForKeyEvent(const WindowsKeyEvent& event);

// Reads a console's key events in order: as KeyStringForKeyEvent, and the
// character an Alt key-up carries only when digits were typed on the keypad
// while Alt was held (an Alt+keypad code); after Alt+letter with Alt let go
// first, the key-up's letter was not typed.
class WindowsKeyReader {
 public:
  std::optional<KeyString> Take(const WindowsKeyEvent& event);

 private:
  bool keypad_digits_ = false;
};

}  // namespace tamberlyx
