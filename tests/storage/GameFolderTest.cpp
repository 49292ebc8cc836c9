#include "storage/GameFolder.h"

#include <gtest/gtest.h>

#include "support/MemoryFileSystem.h"

namespace tamberlyx {
namespace {

using testing::MemoryFileSystem;

// Whatever order the disk lists them in, the game folder named below is the
// first in byte order, and folders after it are never listed.
TEST(GameFolderTest, TheGameFolderBelowIsTheFirstInByteOrder) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "listed against byte order" : "listed in byte order");
    MemoryFileSystem files;
    files.list_reversed = reversed;
    for (const char* folder : {"b", "b/SAVE1", "a", "a/save2", "Z", "c", "c/SAVE3", "d"}) files.AddFolder(folder);
    files.AddFile("a0", "not a folder");

    const GameFolderCheck check = CheckGameFolder(files);

    EXPECT_EQ(check.verdict, FolderVerdict::kGameFolderBelow);
    EXPECT_EQ(check.game_folder, "/a");
    EXPECT_EQ(files.listings, reversed ? 6 : 3);  // the top, then Z and a; or d, c, b, a and Z
  }
}

}  // namespace
}  // namespace tamberlyx
