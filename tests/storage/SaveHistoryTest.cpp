#include "storage/SaveHistory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "storage/SaveFileImage.h"
#include "storage/SaveNotices.h"
#include "support/SampleGame.h"
#include "support/ScriptedHost.h"
#include "support/TestMachine.h"

namespace tamberlyx {
namespace {

using std::chrono::milliseconds;
using std::chrono::sys_days;
using std::chrono::system_clock;
using namespace std::chrono_literals;

// 24 December 2026, 07:02:26.123 UTC.
const system_clock::time_point kChristmasEve = sys_days{std::chrono::year{2026} / 12 / 24} + 7h + 2min + 26s + 123ms;

// A name is the readable part, a dash and 16 hex digits, hence the 17. Bytes that do not fit
// become underscores one by one: in UTF-8 the blank and the two bytes of Ü give three. The
// readable part is cut at 40 characters, and "game" stands in when nothing usable is left.
TEST(HistoryFolderNameTest, AReadableNameAndAHashOfThePath) {
  struct Case {
    const char* label;
    const char* game_folder;
    const char* readable;
  };
  const Case cases[] = {
      {"plain", "/home/ann/games/UW1", "UW1"},
      {"trailing slash", "/home/ann/games/UW1/", "UW1"},
      {"Windows path", "C:\\GAMES\\UW1", "UW1"},
      {"blanks and non-ASCII", "/games/Ultima Ünderworld", "Ultima___nderworld"},
      {"only dots", "/games/..", "game"},
      {"root", "/", "game"},
      {"long", "/g/abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ", "abcdefghijklmnopqrstuvwxyz0123456789ABCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = HistoryFolderName(c.game_folder);
    // Has to stop the test, as the lines below count back from the end and need at least 17
    // characters.
    ASSERT_EQ(name.size(), std::string(c.readable).size() + 17);
    EXPECT_EQ(name.substr(0, name.size() - 17), c.readable);
    EXPECT_EQ(name[name.size() - 17], '-');
    EXPECT_EQ(name.substr(name.size() - 16).find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  // FNV-1a in 64 bits of the bytes "/a": the same on every platform.
  EXPECT_EQ(HistoryFolderName("/a"), "a-07d66707b49cd92d");
  // Both paths end in UW1, so the hash alone keeps the two games' histories apart.
  EXPECT_NE(HistoryFolderName("/one/UW1"), HistoryFolderName("/two/UW1"));
}

// The stamp has a fixed width of 20 characters with zeros filled in, so sorting stamps as text
// sorts them by time.
TEST(HistoryStampTest, UtcInBasicFormToTheMillisecond) {
  struct Case {
    system_clock::time_point when;
    const char* stamp;
  };
  const Case cases[] = {
      {kChristmasEve, "20261224T070226.123Z"},
      {sys_days{std::chrono::year{2028} / 2 / 29} + 23h + 59min + 59s + 999ms, "20280229T235959.999Z"},
      {sys_days{std::chrono::year{1970} / 1 / 1}, "19700101T000000.000Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(HistoryStamp(c.when), c.stamp);
    EXPECT_TRUE(IsHistoryStamp(c.stamp));
  }
  // The check takes a bare stamp, so a file name must lose its ".dat" first. The last entry has
  // the right length but a letter in a digit's place.
  for (const char* other : {"", "20261224T070226Z", "20261224T070226.123", "2026-12-24T070226.12Z",
                            "20261224T070226.123Z.dat", "x0261224T070226.123Z"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(IsHistoryStamp(other));
  }
}

// A disk whose user has a home but no state folder in it yet.
void MakeHome(testing::MemoryStorage& disk) {
  disk.state.folder = "home/.local/state/tamberlyx";
  disk.state.home = "home";
  disk.AddFolder("home");
}

class SaveHistoryTest : public ::testing::Test {
 protected:
  SaveHistoryTest() {
    MakeHome(disk_);
    folder_ = disk_.state.folder + "/" + HistoryFolderName(disk_.CurrentFolder()) + "/save2";
  }

  testing::MemoryStorage disk_;
  std::string folder_;
};

TEST_F(SaveHistoryTest, KeepsTheFileSyncedInFoldersItMakes) {
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "former", kChristmasEve), 0);
  // Its name: the stamp, its place in the order of the copies kept, its size.
  const auto kept = disk_.Find(folder_ + "/20261224T070226.123Z-1-6.dat", false);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->bytes, "former");
  EXPECT_EQ(kept->synced, "former");
  EXPECT_EQ(disk_.OpenCount(), 0u);
  const std::vector<KeptCopy> copies = KeptCopies(disk_, 2);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].when, "20261224T070226.123Z");
  EXPECT_EQ(copies[0].path, folder_ + "/20261224T070226.123Z-1-6.dat");
  EXPECT_EQ(copies[0].order, 1);
  EXPECT_EQ(copies[0].size, 6);
  EXPECT_TRUE(KeptCopies(disk_, 1).empty());
}

// Each folder that got a new name is synced once: the folder above each one
// made, the game's (its name and the position's folder), the position's.
TEST_F(SaveHistoryTest, TheFirstKeepSyncsEachFolderWithANewNameOnce) {
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "former", kChristmasEve), 0);
  const std::string game = disk_.state.folder + "/" + HistoryFolderName(disk_.CurrentFolder());
  const std::vector<std::string> first = {"home", "home/.local",  "home/.local/state", disk_.state.folder,
                                          game,   game + "/save2"};
  EXPECT_EQ(disk_.synced_folders, first);
  disk_.synced_folders.clear();
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "later", kChristmasEve), 0);
  EXPECT_EQ(disk_.synced_folders, std::vector<std::string>{game + "/save2"});
}

TEST_F(SaveHistoryTest, AKeptCopyOutlivesAPowerCutAndAnEmptyFileIsNeverKept) {
  // Without this the power cut below could take the home folder itself.
  disk_.SyncEverything();
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "", kChristmasEve), 0);
  EXPECT_TRUE(KeptCopies(disk_, 2).empty());
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "former", kChristmasEve), 0);
  // Only what the folders' last syncs name is left: the copy's folders and the copy itself.
  disk_.PowerCut(false);
  const std::vector<KeptCopy> copies = KeptCopies(disk_, 2);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(disk_.Find(copies[0].path, false)->bytes, "former");
}

TEST_F(SaveHistoryTest, TwoSavesInOneMillisecondKeepBoth) {
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "first", kChristmasEve), 0);
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "second", kChristmasEve), 0);
  const std::vector<KeptCopy> copies = KeptCopies(disk_, 2);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].when, "20261224T070226.123Z");
  EXPECT_EQ(copies[0].order, 2);
  EXPECT_EQ(disk_.Find(copies[0].path, false)->bytes, "second");
  EXPECT_EQ(disk_.Find(copies[1].path, false)->bytes, "first");
}

TEST_F(SaveHistoryTest, TheHundredNewestAreKeptAndOtherNamesLeftAlone) {
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "save 0", kChristmasEve), 0);
  disk_.AddFile(folder_ + "/notes.txt", "mine");
  disk_.AddFile(folder_ + "/19991231T235959.999Z.txt", "mine too");
  for (int i = 1; i <= 100; ++i) {
    ASSERT_EQ(KeepReplacedFile(disk_, 2, "save " + std::to_string(i), kChristmasEve + i * 1s), 0);
  }
  const std::vector<KeptCopy> copies = KeptCopies(disk_, 2);
  ASSERT_EQ(copies.size(), 100u);
  EXPECT_EQ(disk_.Find(copies.front().path, false)->bytes, "save 100");
  EXPECT_EQ(disk_.Find(copies.back().path, false)->bytes, "save 1");
  EXPECT_EQ(disk_.Find(folder_ + "/20261224T070226.123Z-1-6.dat", false), nullptr);
  EXPECT_NE(disk_.Find(folder_ + "/notes.txt", false), nullptr);
  EXPECT_NE(disk_.Find(folder_ + "/19991231T235959.999Z.txt", false), nullptr);
}

TEST_F(SaveHistoryTest, EveryFailingStepReportsItsErrorAndLeavesNoPartialCopy) {
  const int before = disk_.calls;
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "former", kChristmasEve), 0);
  for (int fail_at = 1; fail_at <= disk_.calls - before; ++fail_at) {
    SCOPED_TRACE("call " + std::to_string(fail_at));
    testing::MemoryStorage disk;
    MakeHome(disk);
    disk.fail_at = fail_at;
    disk.error = ENOSPC;
    const int result = KeepReplacedFile(disk, 2, "former", kChristmasEve);
    EXPECT_EQ(disk.OpenCount(), 0u);
    disk.fail_at = 0;
    const std::vector<KeptCopy> copies = KeptCopies(disk, 2);
    if (result == 0) {
      // Only the pruning's listing may fail unnoticed: there is nothing to prune.
      EXPECT_EQ(copies.size(), 1u);
    } else {
      // The first call names the game folder; without its name there is no history to write to.
      EXPECT_EQ(result, fail_at == 1 ? -ENOENT : -ENOSPC);
      for (const KeptCopy& copy : copies) EXPECT_EQ(disk.Find(copy.path, false)->synced, "former");
    }
  }
}

// The screens' save, as the save question leads to it: the former file goes
// to the history; a history that cannot be written is never shown.
TEST_F(SaveHistoryTest, TheScreensSaveKeepsTheFormerFileAndSaysNothingWhenItCannot) {
  const std::string former = testing::PlayerImage(400, 90, 90, testing::kSampleValues);
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "history writable" : "history on a folder that refuses changes");
    testing::MemoryStorage disk;
    MakeHome(disk);
    disk.Root()->entries["home"]->read_only = !writable;
    disk.AddFolder("SAVE2");
    disk.AddFile("SAVE2/PLAYER.DAT", former);
    EditorState state = testing::EditedPositionTwo(former);
    testing::ScriptedConsole s;
    s.console.PrintText("Do you wish to save your new attribute settings [Y/N]? ");
    EXPECT_EQ(SaveFileImage(state, s.console, disk).outcome, SaveOutcome::kSaved);
    EXPECT_TRUE(s.host.frames.empty());
    EXPECT_EQ(disk.Find("SAVE2/PLAYER.DAT", false)->bytes, state.FileImage);
    const std::vector<KeptCopy> copies = KeptCopies(disk, 2);
    ASSERT_EQ(copies.size(), writable ? 1u : 0u);
    if (writable) {
      EXPECT_EQ(disk.Find(copies[0].path, false)->bytes, former);
    }
  }
}

TEST_F(SaveHistoryTest, CopiesStampedAheadOfTheClockNeitherPushOutNewOnesNorVanish) {
  // A clock once set to 2099: a hundred copies of earlier releases' names, and one of today's form.
  disk_.AddFolder(disk_.state.folder.substr(0, disk_.state.folder.rfind('/')));
  disk_.AddFolder(disk_.state.folder);
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "first", kChristmasEve), 0);
  for (int i = 0; i < 99; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "/20990101T00%02d%02d.000Z.dat", i / 60, i % 60);
    disk_.AddFile(folder_ + name, "ahead " + std::to_string(i));
  }
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "now", kChristmasEve + 1s), 0);
  const std::vector<KeptCopy> copies = KeptCopies(disk_, 2);
  ASSERT_EQ(copies.size(), 100u);
  // In the order they were kept: the copy just kept first, then the one before it.
  EXPECT_EQ(disk_.Find(copies[0].path, false)->bytes, "now");
  EXPECT_EQ(disk_.Find(copies[1].path, false)->bytes, "first");
  // The hundred-and-first is the oldest copy in that order: one of the earlier release's.
  int ahead = 0;
  for (const KeptCopy& copy : copies) ahead += copy.when.starts_with("2099") ? 1 : 0;
  EXPECT_EQ(ahead, 98);
}

TEST_F(SaveHistoryTest, WhatADeadKeepLeftGoesAndTheSameFileIsNotKeptTwice) {
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "former", kChristmasEve), 0);
  disk_.AddFile(folder_ + "/tlx0a1b2.tmp", "");
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "former", kChristmasEve + 1s), 0);
  EXPECT_EQ(disk_.Find(folder_ + "/tlx0a1b2.tmp", false), nullptr);
  EXPECT_EQ(KeptCopies(disk_, 2).size(), 1u);
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "later", kChristmasEve + 2s), 0);
  EXPECT_EQ(KeptCopies(disk_, 2).size(), 2u);
}

TEST_F(SaveHistoryTest, AKeptCopyReadsOnlyAtTheSizeItWasKeptAt) {
  ASSERT_EQ(KeepReplacedFile(disk_, 2, "former", kChristmasEve), 0);
  const KeptCopy copy = KeptCopies(disk_, 2).front();
  EXPECT_EQ(ReadKeptCopy(disk_, copy).outcome, ReadOutcome::kRead);
  disk_.Find(copy.path, false)->bytes = "form";
  EXPECT_EQ(ReadKeptCopy(disk_, copy).outcome, ReadOutcome::kFailed);
  disk_.Find(copy.path, false)->bytes = "former and more";
  EXPECT_EQ(ReadKeptCopy(disk_, copy).outcome, ReadOutcome::kTooLong);
}

// Run as root in a user's home, a link among the folders below the home could
// lead the history into a folder of anyone's: none is followed, none made through.
TEST_F(SaveHistoryTest, NoFolderBelowTheHomeIsALink) {
  for (const char* linked : {"home/.local", "home/.local/state", "home/.local/state/tamberlyx"}) {
    SCOPED_TRACE(linked);
    testing::MemoryStorage disk;
    MakeHome(disk);
    disk.AddFolder("elsewhere");
    const std::string path = linked;
    for (std::size_t at = path.find('/', 5); at != std::string::npos; at = path.find('/', at + 1)) {
      disk.AddFolder(path.substr(0, at));
    }
    disk.AddLink(path, "elsewhere");
    EXPECT_EQ(KeepReplacedFile(disk, 2, "former", kChristmasEve), -ELOOP);
    EXPECT_TRUE(disk.Find("elsewhere", false)->entries.empty());
    EXPECT_EQ(HistoryFolder(disk).empty(), false);
    EXPECT_TRUE(KeptCopies(disk, 2).empty());
  }
}

TEST_F(SaveHistoryTest, NoStateFolderNoHistory) {
  disk_.state.folder.clear();
  const int before = disk_.calls;
  EXPECT_EQ(HistoryFolder(disk_), "");
  EXPECT_EQ(KeepReplacedFile(disk_, 2, "former", kChristmasEve), -ENOENT);
  EXPECT_EQ(disk_.calls, before);
}

}  // namespace
}  // namespace tamberlyx
