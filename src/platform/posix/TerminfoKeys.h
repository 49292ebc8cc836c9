#pragma once

#include <vector>

#include "console/KeyDecoder.h"

namespace tamberlyx {

// Every key sequence that the terminal's terminfo entry (set up by curses)
// describes, read in one walk of the entry, with the key each gives: cursor
// and editing keys, the keypad, F1 to F63 and the modified forms ncurses
// names (kUP5, kLFT3 ...); keys the PC keyboard lacks (Undo, Help ...) give
// nothing. Keys that type a character come first.
std::vector<KnownSequence> TerminfoKeySequences();

}  // namespace tamberlyx
