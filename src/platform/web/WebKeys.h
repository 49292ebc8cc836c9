#pragma once

#include <string>

#include "text/ByteString.h"

namespace tamberlyx {

// One keydown as the browser reports it (the fields of a KeyboardEvent),
// kept free of the browser so that the translation can be tested anywhere.
struct BrowserKeyEvent {
  std::string key;   // KeyboardEvent.key: the character typed, or the key's name
  std::string code;  // KeyboardEvent.code: the physical key ("KeyQ", "Digit1")
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;       // the system key (Windows, Command)
  bool alt_graph = false;  // AltGr held: the character is typed, not an Alt combination
};

// What the page does with a keydown.
struct BrowserKey {
  enum class Action {
    kBrowser,  // not the program's: the browser's own shortcut, or a key that types nothing
    kProgram,  // the program reads `key`; the page keeps the key from the browser
    kShared,   // Alt, or Ctrl with a grey or function key: the program reads `key` (as on DOS, no screen acts on it)
               // and the browser keeps its shortcut
    kStop,     // Ctrl+C: ends the program, as on every platform
  };
  Action action = Action::kBrowser;
  KeyString key;
};

// The KeyString one keydown gives and who keeps the key: characters as their
// code page 437 byte, Enter, Backspace and Esc as their codes (Tab and
// Shift+Tab are the browser's, to move the page's focus), grey and
// function keys as 0 and the BIOS scan code (with Shift, Ctrl or Alt as the
// BIOS reports them), Alt combinations by the key's place on a US keyboard;
// the browser keeps its shortcuts: Ctrl with a character, Ctrl+Alt and the
// system key are its own, except Ctrl+C. A key text that the strict UTF-8
// decoder (console/Utf8.h) rejects types nothing: the browser keeps the key.
BrowserKey ReadBrowserKey(const BrowserKeyEvent& event);

}  // namespace tamberlyx
