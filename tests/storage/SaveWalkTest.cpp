#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/SaveProcedure.h"
#include "storage/ShortLivedFiles.h"
#include "support/HostStorage.h"
#include "support/SaveDisks.h"
#include "support/TempFolder.h"

// Every call of a save on the platform's own disk fails in turn, or the
// process stops dead at it; what is left must be whole, and the next save
// must clean up after a stopped one.

namespace tamberlyx {
namespace {

using testing::Listing;
using testing::ReadBytes;
using testing::WriteBytes;

using testing::DiskKind;
using testing::kDiskKinds;
using testing::kSaveStarts;
using testing::SaveStart;

class SaveWalk : public ::testing::Test {
 protected:
  void LayOut(const SaveStart& start) {
    std::filesystem::remove_all("SAVE2");
    std::filesystem::create_directory("SAVE2");
    if (start.player_file) WriteBytes("SAVE2/PLAYER.DAT", former_);
    if (start.backup) WriteBytes("SAVE2/PLAYER.OLD", older_);
  }

  // Makes `files` a disk that refuses what `disk` does.
  static void Refuse(testing::FaultyFileSystem& files, const DiskKind& disk) {
    files.refuse_links = !disk.links;
    files.refuse_no_replace = !disk.no_replace;
    files.refuse_modes = !disk.modes;
    files.refuse_exchange = !disk.exchange;
    files.refuse_locks = !disk.locks;
  }

  SaveResult Save(FileSystem& files, const SaveStart& start) {
    return ReplacePlayerFile(files, testing::TheHostMachine(), DosPath("save2"), start.player_file ? former_ : "",
                             image_);
  }

  std::string Saved(const SaveStart& start) const {
    return start.player_file || start.backup ? "PLAYER.DAT PLAYER.OLD" : "PLAYER.DAT";
  }

  testing::TempFolder folder_;
  const testing::SaveImages images_{};
  const std::string& former_ = images_.former;
  const std::string& older_ = images_.older;
  const std::string& image_ = images_.image;
};

TEST_F(SaveWalk, EveryFailingCallLeavesPlayerFileWholeAndNoFileOfTheSave) {
  for (const DiskKind& disk : kDiskKinds) {
    for (const SaveStart& start : kSaveStarts) {
      LayOut(start);
      testing::FaultyStorage counting;
      Refuse(counting, disk);
      ASSERT_EQ(Save(counting, start).outcome, SaveOutcome::kSaved) << disk.label << ", " << start.label;
      for (int error : {EIO, ENOSPC, EACCES}) {
        for (int fail_at = 1; fail_at <= counting.calls; ++fail_at) {
          SCOPED_TRACE(std::string(disk.label) + ", " + start.label + ": " + counting.log[fail_at - 1] +
                       " fails with " + std::to_string(error));
          LayOut(start);
          testing::FaultyStorage files;
          Refuse(files, disk);
          files.fail_at = fail_at;
          files.error = error;
          const SaveResult result = Save(files, start);
          EXPECT_TRUE(files.open_handles.empty());
          if (result.outcome == SaveOutcome::kSaved || result.step == SaveStep::kSyncFolder) {
            EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
            // A failure to let go of the lock leaves the lock file, and one to
            // remove the file an exchange displaced leaves that file: the former
            // player.dat, which the next save removes.
            std::filesystem::remove(std::string("SAVE2/") + kLockFileName);
            for (const auto& entry : std::filesystem::directory_iterator("SAVE2")) {
              const std::string name = entry.path().filename().string();
              if (!IsShortLivedName(name)) continue;
              EXPECT_EQ(ReadBytes(entry.path()), former_) << name;
              std::filesystem::remove(entry.path());
            }
            EXPECT_EQ(Listing("SAVE2"), Saved(start));
            continue;
          }
          EXPECT_EQ(result.outcome, SaveOutcome::kFailed);
          EXPECT_NE(result.error, 0);
          EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT").value_or(""), start.player_file ? former_ : "");
          // Nothing was saved: PLAYER.OLD is as it was, a file of its own.
          EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), start.backup ? std::optional<std::string>(older_) : std::nullopt);
          if (start.backup && start.player_file) {
            EXPECT_FALSE(std::filesystem::equivalent("SAVE2/PLAYER.DAT", "SAVE2/PLAYER.OLD"));
          }
          for (const auto& entry : std::filesystem::directory_iterator("SAVE2")) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "PLAYER.DAT" || name == "PLAYER.OLD") << name;
          }
        }
      }
    }
  }
}

TEST_F(SaveWalk, AStopAtEveryCallLeavesPlayerFileWholeAndTheNextSaveCleansUp) {
  for (const DiskKind& disk : kDiskKinds) {
    for (const SaveStart& start : kSaveStarts) {
      LayOut(start);
      testing::FaultyStorage counting;
      Refuse(counting, disk);
      ASSERT_EQ(Save(counting, start).outcome, SaveOutcome::kSaved);
      for (int stop_at = 1; stop_at <= counting.calls; ++stop_at) {
        SCOPED_TRACE(std::string(disk.label) + ", " + start.label + ": stopped at " + counting.log[stop_at - 1]);
        LayOut(start);
        testing::FaultyStorage stopped;
        Refuse(stopped, disk);
        stopped.stop_at = stop_at;
        Save(stopped, start);
        stopped.CloseLeftovers();
        const auto dat = ReadBytes("SAVE2/PLAYER.DAT");
        EXPECT_TRUE(dat.value_or("") == (start.player_file ? former_ : "") || dat == image_);
        const auto old = ReadBytes("SAVE2/PLAYER.OLD");
        EXPECT_TRUE(!old || *old == older_ || *old == former_);
        // A lock file the stopped save left has aged by the time of the next save.
        std::filesystem::remove(std::string("SAVE2/") + kLockFileName);
        testing::FaultyStorage files;
        Refuse(files, disk);
        const SaveResult next =
            ReplacePlayerFile(files, testing::TheHostMachine(), DosPath("save2"), dat.value_or(""), image_);
        EXPECT_EQ(next.outcome, SaveOutcome::kSaved);
        EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
        EXPECT_EQ(Listing("SAVE2"), dat || start.backup ? "PLAYER.DAT PLAYER.OLD" : "PLAYER.DAT");
      }
    }
  }
}

}  // namespace
}  // namespace tamberlyx
