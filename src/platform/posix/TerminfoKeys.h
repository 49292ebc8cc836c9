#pragma once

#include <vector>

#include "console/KeyDecoder.h"

namespace tamberlyx {

// The key sequences that the terminal's terminfo entry (set up by curses)
// describes, with the keys they give: cursor and editing keys, the keypad,
// F1 to F63 and the modified forms ncurses names (kUP5, kLFT3 ...).
std::vector<KnownSequence> TerminfoKeySequences();

}  // namespace tamberlyx
