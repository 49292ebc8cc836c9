#include "platform/posix/TerminfoFolders.h"

#include <cstdlib>

namespace tamberlyx {

namespace {

// Where the distributions keep terminal descriptions: the local ones first,
// then Debian's, Fedora's and Arch's, then those of systems that keep them
// with the libraries (openSUSE, Slackware). An ncurses built elsewhere knows
// only its own.
constexpr const char* kTerminfoFolders = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo";

}  // namespace

std::string TerminfoSearchList(const char* current) {
  if (current == nullptr || *current == '\0') return kTerminfoFolders;
  return std::string(current) + ":" + kTerminfoFolders;
}

void SearchEveryTerminfoFolder() {
  setenv("TERMINFO_DIRS", TerminfoSearchList(std::getenv("TERMINFO_DIRS")).c_str(), 1);
}

}  // namespace tamberlyx
