#include "storage/ListedOnce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/MemoryFileSystem.h"

namespace tamberlyx {
namespace {

using testing::MemoryFileSystem;

std::string Names(const FolderEntries& entries) {
  std::string names;
  if (entries) {
    for (const FolderEntry& entry : *entries) names += entry.name + " ";
  }
  return names;
}

// The current folder is listed once until a name changes or another folder
// is entered; any other folder is listed at each ask.
TEST(ListedOnceTest, TheCurrentFolderIsListedOnceWhileNoNameChanges) {
  MemoryFileSystem disk;
  disk.AddFolder("SAVE1");
  disk.AddFile("SAVE1/PLAYER.DAT", "image");
  ListedOnce files(disk);

  EXPECT_EQ(Names(files.ListFolder("")), "SAVE1 ");
  EXPECT_EQ(Names(files.ListFolder("")), "SAVE1 ");
  EXPECT_EQ(disk.listings, 1);
  EXPECT_EQ(files.CurrentFolder(), disk.CurrentFolder());

  EXPECT_EQ(Names(files.ListFolder("SAVE1")), "PLAYER.DAT ");
  EXPECT_EQ(Names(files.ListFolder("SAVE1")), "PLAYER.DAT ");
  EXPECT_EQ(disk.listings, 3);

  ASSERT_EQ(files.CreateFolder("SAVE2"), 0);
  EXPECT_EQ(Names(files.ListFolder("")), "SAVE1 SAVE2 ");
  EXPECT_EQ(disk.listings, 4);

  ASSERT_EQ(files.EnterFolder("SAVE1"), 0);
  EXPECT_EQ(Names(files.ListFolder("")), "PLAYER.DAT ");
  EXPECT_EQ(files.CurrentFolder(), disk.CurrentFolder());
  EXPECT_EQ(disk.listings, 5);
}

}  // namespace
}  // namespace tamberlyx
