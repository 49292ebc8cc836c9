#pragma once

#include <string>

namespace tamberlyx {

// The value of TERMINFO_DIRS that has curses search `current` (the user's
// own list, or nullptr when there is none) first, then every folder in which
// one Linux distribution or another keeps its terminal descriptions.
std::string TerminfoSearchList(const char* current);

// The folder of the descriptions the program carries with it (the
// tarball's, for the common terminals), beside its own folder:
// PROGRAM_FOLDER/../share/tamberlyx/term-descriptions; "" when the system
// cannot name the program's file.
std::string OwnTerminfoFolder();

// Widens the search of curses for terminal descriptions to those folders,
// then the program's own, so that a program whose ncurses was built on one
// distribution finds the descriptions of another, and one that finds none
// on the system uses its own; $TERMINFO and ~/.terminfo still come first.
void SearchEveryTerminfoFolder();

}  // namespace tamberlyx
