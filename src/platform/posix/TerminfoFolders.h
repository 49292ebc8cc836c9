#pragma once

#include <string>

namespace tamberlyx {

// The value of TERMINFO_DIRS that has curses search `current` (the user's
// own list, or nullptr when there is none) first, then every folder in which
// one Linux distribution or another keeps its terminal descriptions.
std::string TerminfoSearchList(const char* current);

// Widens the search of curses for terminal descriptions to those folders, so
// that a program whose ncurses was built on one distribution finds the
// descriptions of another; $TERMINFO and ~/.terminfo still come first.
void SearchEveryTerminfoFolder();

}  // namespace tamberlyx
