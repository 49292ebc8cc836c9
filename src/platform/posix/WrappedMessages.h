#pragma once

#include <cstddef>

namespace tamberlyx {

// Where standard error is a terminal, has every whole line written to it
// from now on wrapped at blanks to the terminal's width (WrapLine), as it is
// when the line is written, so that no word is broken by the terminal.
void WrapMessagesToTerminal();

// The width of the terminal of standard error, or 0 where it cannot tell.
std::size_t MessageWidth();

}  // namespace tamberlyx
