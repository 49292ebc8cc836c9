#pragma once

#include <windows.h>

#include "platform/windows/WindowsKeys.h"

namespace tamberlyx {

// The key event the console reported in `key`, in the fields the key mapping reads.
inline WindowsKeyEvent KeyEventOf(const KEY_EVENT_RECORD& key) {
  return WindowsKeyEvent{key.bKeyDown != FALSE,
                         key.wRepeatCount,
                         key.wVirtualKeyCode,
                         key.wVirtualScanCode,
                         static_cast<char16_t>(key.uChar.UnicodeChar),
                         key.dwControlKeyState};
}

}  // namespace tamberlyx
