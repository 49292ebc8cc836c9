/*
 * Checks the colon-separated folder list TerminfoSearchList builds: the user's text, if any, goes
 * unchanged in front of four fixed system folders.
 */
#include "platform/posix/TerminfoFolders.h"

#include <gtest/gtest.h>

namespace tamberlyx {
namespace {

TEST(TerminfoFolders, TheUsersListComesFirstThenEverySystemsFolders) {
  struct Case {
    const char* label;
    // nullptr must give the same list as "": a colon put before the system folders there would add
    // an empty entry.
    const char* current;
    const char* list;
  };
  const Case cases[] = {
      {"no list of the user's", nullptr, "/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo"},
      {"an empty list", "", "/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo"},
      {"one folder", "/opt/terminfo",
       "/opt/terminfo:/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo"},
      {"an empty entry, curses' own default, kept",
       "/nix/terminfo:", "/nix/terminfo::/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(TerminfoSearchList(c.current), c.list);
  }
}

}  // namespace
}  // namespace tamberlyx
