/*
 * Drives the saving and reading of the last game folder against a disk held in memory, where the
 * tests can look at stored bytes, synced names and a count of changes. RememberGameFolder returns
 * 0 or a negative error number, and LastGameFolder returns an empty string when it finds nothing
 * it accepts. The stored form is the path and one line end, alone in a file in the state folder.
 */
#include "storage/LastGameFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestMachine.h"

namespace tamberlyx {
namespace {

using testing::MemoryStorage;

TEST(LastGameFolderTest, ARememberedFolderIsReadBackAndReplacedByTheNext) {
  MemoryStorage files;
  files.state.folder = "home/.local/state/tamberlyx";
  // Only `home` exists, so the first save has to make the folders below it.
  files.AddFolder("home");
  EXPECT_EQ(LastGameFolder(files), "");

  ASSERT_EQ(RememberGameFolder(files, "/games/UW"), 0);
  EXPECT_EQ(LastGameFolder(files), "/games/UW");
  EXPECT_EQ(files.Find("home/.local/state/tamberlyx/last-game-folder", false)->bytes, "/games/UW\n");
  ASSERT_EQ(RememberGameFolder(files, "/games/UW 2"), 0);
  EXPECT_EQ(LastGameFolder(files), "/games/UW 2");
  // Only the one file is left in the state folder, synced with its name.
  const auto state = files.Find("home/.local/state/tamberlyx", false);
  ASSERT_EQ(state->entries.size(), 1u);
  EXPECT_EQ(state->synced_entries.size(), 1u);
  EXPECT_EQ(state->entries.begin()->second->synced, "/games/UW 2\n");
}

TEST(LastGameFolderTest, TheSameFolderAgainWritesNothing) {
  MemoryStorage files;
  files.state.folder = "state";
  ASSERT_EQ(RememberGameFolder(files, "/games/UW"), 0);
  const long changes = files.changes;
  ASSERT_EQ(RememberGameFolder(files, "/games/UW"), 0);
  EXPECT_EQ(files.changes, changes);
}

TEST(LastGameFolderTest, NothingIsReadOrWrittenThroughALink) {
  MemoryStorage files;
  files.state.folder = "state";
  files.AddFolder("state");
  files.AddFile("elsewhere", "/games/Other\n");
  files.AddLink("state/last-game-folder", "elsewhere");
  EXPECT_EQ(LastGameFolder(files), "");

  // The save puts a file of its own under the linked name and leaves the link's target as it was,
  // so the read that follows finds a plain file.
  ASSERT_EQ(RememberGameFolder(files, "/games/UW"), 0);
  EXPECT_EQ(files.Find("elsewhere", false)->bytes, "/games/Other\n");
  EXPECT_EQ(LastGameFolder(files), "/games/UW");

  MemoryStorage linked;
  linked.state.folder = "state";
  linked.AddFolder("real");
  linked.AddLink("state", "real");
  EXPECT_EQ(RememberGameFolder(linked, "/games/UW"), -ELOOP);
  EXPECT_TRUE(linked.Find("real", false)->entries.empty());
}

TEST(LastGameFolderTest, ATextOfAnyOtherShapeRemembersNone) {
  // An empty file, a lone line end, no final line end, two lines, and a zero byte inside; the
  // length 5 keeps the bytes after that zero in the string.
  for (const std::string& text :
       std::vector<std::string>{"", "\n", "/games/UW", "/a\n/b\n", std::string("/a\0b\n", 5)}) {
    SCOPED_TRACE(text);
    MemoryStorage files;
    files.state.folder = "state";
    files.AddFolder("state");
    files.AddFile("state/last-game-folder", text);
    EXPECT_EQ(LastGameFolder(files), "");
  }
}

TEST(LastGameFolderTest, AFailedWriteLeavesAWholeFolderNamedAndNoFileOfItsOwn) {
  for (int fail_at = 1; fail_at <= 12; ++fail_at) {
    SCOPED_TRACE(fail_at);
    MemoryStorage files;
    files.state.folder = "state";
    ASSERT_EQ(RememberGameFolder(files, "/games/UW"), 0);
    // Counting restarts here, so call 1 is the first of the second save; `fail_at` goes back to 0
    // below so that the read is not the call that fails.
    files.calls = 0;
    files.fail_at = fail_at;
    const int result = RememberGameFolder(files, "/games/New");
    files.fail_at = 0;
    const std::string now = LastGameFolder(files);
    // Whole, one or the other: the new one once the save says so, else either
    // (the folder's sync, the last step, comes after the rename).
    EXPECT_TRUE(now == "/games/New" || (result != 0 && now == "/games/UW")) << result;
    EXPECT_EQ(files.Find("state", false)->entries.size(), 1u);
  }
}

}  // namespace
}  // namespace tamberlyx
