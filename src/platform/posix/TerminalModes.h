#pragma once

#include <cstdio>
#include <string>

namespace tamberlyx {

// The string capability `name` of the terminfo entry curses has set up, or
// nullptr when the entry has none.
const char* Capability(const char* name);

// The sequence that gives the cursor its default shape back (the entry's
// Se, else the ANSI default), or nullptr when the entry cannot shape it.
const char* CursorShapeReset();

// The sequence that turns bracketed paste off, or nullptr when the program
// does not turn it on for this terminal.
const char* PasteOff();

// The bytes that show `title` (a text with nothing in it that acts) as the
// window's title, as the entry says the terminal takes one: its status line
// (hs, tsl, ended by fsl or else BEL), the TS extension, or xterm's OSC 2
// where it says XT; "" when it names none.
std::string TitleSequence(const std::string& title);

// Sends the modes the program adds to what curses sets (the cursor's shape,
// bracketed paste, keypad mode) on the terminal's own stream, after what
// curses has sent.
void SendOwnModes(std::FILE* output);

// Sends what undoes SendOwnModes.
void UndoOwnModes(std::FILE* output);

}  // namespace tamberlyx
