#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/FileSystem.h"
#include "storage/SaveHistory.h"
#include "storage/SaveLock.h"
#include "storage/SaveProcedure.h"
#include "storage/SaveService.h"
#include "storage/ShortLivedFiles.h"
#include "support/SaveDisks.h"
#include "support/TestMachine.h"

// The rules a save keeps, written as rules and checked on a disk in memory
// that knows what a power cut would leave: what was synced of each file and
// of each folder's names. No rule looks at which calls the save makes, so a
// step left out or moved breaks the rule it serves.

namespace tamberlyx {
namespace {

using testing::MemoryStorage;

using testing::DiskKind;
using testing::kDiskKinds;
using testing::kSaveStarts;
using testing::SaveStart;

class SaveRules : public ::testing::Test {
 protected:
  void LayOut(const DiskKind& disk, const SaveStart& start) {
    disk_ = std::make_unique<MemoryStorage>();
    disk_->refuse_links = !disk.links;
    disk_->refuse_no_replace = !disk.no_replace;
    disk_->refuse_exchange = !disk.exchange;
    disk_->refuse_modes = disk.modes ? 0 : ENOSYS;
    disk_->refuse_locks = !disk.locks;
    disk_->AddFolder("SAVE2");
    // The user's home, where every save keeps the file it replaces.
    disk_->AddFolder("home");
    disk_->state.home = "home";
    disk_->state.folder = "home/.local/state/tamberlyx";
    if (start.player_file) disk_->AddFile("SAVE2/PLAYER.DAT", former_);
    if (start.backup) disk_->AddFile("SAVE2/PLAYER.OLD", older_);
    disk_->SyncEverything();
    start_ = start;
  }

  // Saves; nullopt when the process was killed at call `kill_at`.
  std::optional<SaveResult> Save(int kill_at = 0) {
    disk_->kill_at = kill_at;
    try {
      const SaveResult result = SavePosition(*disk_, "", 2, start_.player_file ? former_ : "", image_).save;
      disk_->kill_at = 0;
      return result;
    } catch (const testing::Killed&) {
      disk_->kill_at = 0;
      disk_->dead = false;
      disk_->CloseAll();
      return std::nullopt;
    }
  }

  std::optional<std::string> Bytes(const std::string& name) const {
    const MemoryStorage::NodePtr node = disk_->Find("SAVE2/" + name, true);
    if (!node) return std::nullopt;
    return node->bytes;
  }
  std::optional<std::string> Synced(const std::string& name) const {
    const MemoryStorage::NodePtr node = disk_->Find("SAVE2/" + name, true);
    if (!node) return std::nullopt;
    return node->synced;
  }

  // Whole: player.dat the former file or the image; player.old, if there,
  // the older backup or the former file.
  bool PlayerFileWhole(const std::optional<std::string>& dat) const {
    if (!dat) return !start_.player_file;
    return *dat == image_ || (start_.player_file && *dat == former_);
  }
  bool BackupWhole(const std::optional<std::string>& old) const {
    return !old || *old == older_ || (start_.player_file && *old == former_);
  }

  // The contents of every file the history of position 2 keeps, as of the
  // last sync of each (a power cut leaves no more).
  std::vector<std::string> KeptInHistory() const {
    std::vector<std::string> kept;
    const Storage& storage = *disk_;
    for (const KeptCopy& copy : KeptCopies(storage, 2)) {
      if (const MemoryStorage::NodePtr node = disk_->Find(copy.path, false)) kept.push_back(node->synced);
    }
    return kept;
  }

  // True when the file of before the save, `former_`, is PLAYER.DAT,
  // PLAYER.OLD or a kept copy of the history: a character never lost.
  bool FormerFileSomewhere() const {
    if (!start_.player_file) return true;
    if (Bytes("PLAYER.DAT") == former_ || Bytes("PLAYER.OLD") == former_) return true;
    const std::vector<std::string> kept = KeptInHistory();
    return std::find(kept.begin(), kept.end(), former_) != kept.end();
  }

  std::string Names() const {
    std::string names;
    for (const auto& [name, node] : disk_->Find("SAVE2", true)->entries) names += (names.empty() ? "" : " ") + name;
    return names;
  }

  // Runs `check` before every call of a save and once after it, on every disk from every start.
  template <typename Check>
  void AtEveryInstant(Check check) {
    for (const DiskKind& disk : kDiskKinds) {
      for (const SaveStart& start : kSaveStarts) {
        SCOPED_TRACE(std::string(disk.label) + ", " + start.label);
        LayOut(disk, start);
        disk_->before_call = [&](int call) { check("before call " + std::to_string(call)); };
        const std::optional<SaveResult> result = Save();
        disk_->before_call = nullptr;
        ASSERT_TRUE(result);
        EXPECT_EQ(result->outcome, SaveOutcome::kSaved);
        check("after the save");
      }
    }
  }

  testing::SaveImages images_;
  std::string& former_ = images_.former;
  const std::string& older_ = images_.older;
  const std::string& image_ = images_.image;
  SaveStart start_{};
  std::unique_ptr<MemoryStorage> disk_;
};

TEST_F(SaveRules, PlayerFileIsWholeAtEveryInstant) {
  AtEveryInstant([&](const std::string& when) { EXPECT_TRUE(PlayerFileWhole(Bytes("PLAYER.DAT"))) << when; });
}

TEST_F(SaveRules, PlayerOldIsWholeAtEveryInstantAPowerCutIncluded) {
  AtEveryInstant([&](const std::string& when) {
    EXPECT_TRUE(BackupWhole(Bytes("PLAYER.OLD"))) << when;
    EXPECT_TRUE(BackupWhole(Synced("PLAYER.OLD"))) << when;
  });
}

TEST_F(SaveRules, TheNewFileIsSyncedBeforeItTakesTheNamePlayerFile) {
  AtEveryInstant([&](const std::string& when) {
    if (Bytes("PLAYER.DAT") == image_) {
      EXPECT_EQ(Synced("PLAYER.DAT"), image_) << when;
    }
  });
}

TEST_F(SaveRules, TheFolderIsSyncedAfterTheNewFileTakesItsName) {
  for (const DiskKind& disk : kDiskKinds) {
    for (const SaveStart& start : kSaveStarts) {
      SCOPED_TRACE(std::string(disk.label) + ", " + start.label);
      LayOut(disk, start);
      ASSERT_EQ(Save()->outcome, SaveOutcome::kSaved);
      // A power cut that keeps only the names the folder last synced.
      disk_->PowerCut(false);
      EXPECT_EQ(Bytes("PLAYER.DAT"), image_);
      if (start.player_file) {
        EXPECT_EQ(Bytes("PLAYER.OLD"), former_);
      }
    }
  }
}

TEST_F(SaveRules, EveryChangeIsMadeUnderTheLock) {
  // The folder as the player sees it: every name but the short-lived files
  // (a lock file being written whole is one), with each file's bytes.
  const auto seen = [&] {
    std::string names;
    for (const auto& [name, node] : disk_->Find("SAVE2", true)->entries) {
      if (!IsShortLivedName(name)) names += name + "=" + node->bytes + "\n";
    }
    return names;
  };
  std::string seen_before;
  bool locked_before = false;
  const auto locked = [&] {
    return disk_->Locked("SAVE2") || disk_->Find(std::string("SAVE2/") + kLockFileName, false);
  };
  AtEveryInstant([&](const std::string& when) {
    const bool locked_now = locked();
    const std::string seen_now = seen();
    if (when == "before call 1") seen_before = seen_now, locked_before = false;
    if (seen_now != seen_before) {
      EXPECT_TRUE(locked_before || locked_now) << when;
    }
    seen_before = seen_now;
    locked_before = locked_now;
  });
  EXPECT_FALSE(locked());
}

TEST_F(SaveRules, AKillOrPowerCutAtAnyCallLeavesWholeFilesAndTheNextSaveCleansUp) {
  for (const DiskKind& disk : kDiskKinds) {
    for (const SaveStart& start : kSaveStarts) {
      LayOut(disk, start);
      ASSERT_TRUE(Save());
      const int calls = disk_->calls;
      for (int kill_at = 1; kill_at <= calls; ++kill_at) {
        for (bool entries_kept : {true, false}) {
          SCOPED_TRACE(std::string(disk.label) + ", " + start.label + ": killed at call " + std::to_string(kill_at) +
                       (entries_kept ? "" : ", then a power cut"));
          LayOut(disk, start);
          EXPECT_FALSE(Save(kill_at));
          disk_->PowerCut(entries_kept);
          // The next save is another process's; the killed one is gone. A
          // lock file it never wrote whole is taken over only once it is old.
          disk_->machine.process.process = 101;
          disk_->machine.running = {{101, 0}};
          if (const MemoryStorage::NodePtr lock = disk_->Find(std::string("SAVE2/") + kLockFileName, false)) {
            if (!ReadLockFileText(lock->bytes)) lock->modified -= kForeignLockAge.count() + 60;
          }
          const std::optional<std::string> dat = Bytes("PLAYER.DAT");
          EXPECT_TRUE(PlayerFileWhole(dat));
          EXPECT_TRUE(BackupWhole(Bytes("PLAYER.OLD")));
          EXPECT_TRUE(FormerFileSomewhere());
          // The next save starts from what the killed one left.
          const std::string before = former_;
          start_.player_file = dat.has_value();
          if (dat) former_ = *dat;
          const std::optional<SaveResult> next = Save();
          ASSERT_TRUE(next);
          EXPECT_EQ(next->outcome, SaveOutcome::kSaved);
          EXPECT_EQ(Bytes("PLAYER.DAT"), image_);
          EXPECT_EQ(Names(), dat || start.backup ? "PLAYER.DAT PLAYER.OLD" : "PLAYER.DAT");
          // The character of before the killed save outlives the next one too.
          former_ = before;
          start_.player_file = start.player_file;
          EXPECT_TRUE(FormerFileSomewhere());
          for (const std::string& copy : KeptInHistory()) EXPECT_NE(copy, "");
          former_ = testing::SaveImages().former;
        }
      }
    }
  }
}

TEST_F(SaveRules, AFailureAtAnyCallLeavesTheFormerFileAndNoFileOfTheSave) {
  for (const DiskKind& disk : kDiskKinds) {
    for (const SaveStart& start : kSaveStarts) {
      LayOut(disk, start);
      ASSERT_TRUE(Save());
      const int calls = disk_->calls;
      for (int fail_at = 1; fail_at <= calls; ++fail_at) {
        SCOPED_TRACE(std::string(disk.label) + ", " + start.label + ": call " + std::to_string(fail_at) + " fails");
        LayOut(disk, start);
        disk_->fail_at = fail_at;
        const SaveResult result = *Save();
        disk_->fail_at = 0;
        EXPECT_EQ(disk_->OpenCount(), 0u);
        // Whatever failed, the character of before is still to be had.
        EXPECT_TRUE(FormerFileSomewhere());
        if (result.new_in_place) {
          EXPECT_EQ(Bytes("PLAYER.DAT"), image_);
        }
        if (result.outcome == SaveOutcome::kSaved || result.step == SaveStep::kSyncFolder) {
          // A failure the save could do without: the save is whole and in place.
          EXPECT_EQ(Bytes("PLAYER.DAT"), image_);
          if (start.player_file) {
            EXPECT_EQ(Bytes("PLAYER.OLD"), former_);
          }
        } else {
          EXPECT_EQ(result.outcome, SaveOutcome::kFailed);
          EXPECT_NE(result.step, SaveStep::kNone);
          EXPECT_NE(result.error, 0);
          EXPECT_EQ(Bytes("PLAYER.DAT"), start.player_file ? std::optional<std::string>(former_) : std::nullopt);
          // Nothing was saved: PLAYER.OLD is the older backup still, and no second name of PLAYER.DAT.
          EXPECT_EQ(Bytes("PLAYER.OLD"), start.backup ? std::optional<std::string>(older_) : std::nullopt);
          if (const MemoryStorage::NodePtr dat = disk_->Find("SAVE2/PLAYER.DAT", false)) {
            const MemoryStorage::NodePtr old = disk_->Find("SAVE2/PLAYER.OLD", false);
            EXPECT_NE(dat, old);
          }
        }
        for (const auto& [name, node] : disk_->Find("SAVE2", true)->entries) {
          EXPECT_FALSE(IsShortLivedName(name) && node->bytes != former_) << name;
          // Only a failure to let go of the lock, after a save, leaves the lock file.
          if (result.outcome != SaveOutcome::kSaved) {
            EXPECT_NE(name, kLockFileName);
          }
        }
      }
    }
  }
}

// The game takes PLAYER.DAT away (the player deletes the save, or the game
// writes it anew by deleting and making it) at any instant of a save: a
// change, never a failure, and nothing of the save stays behind.
TEST_F(SaveRules, PlayerFileTakenAwayAtAnyInstantIsAChange) {
  for (const DiskKind& disk : kDiskKinds) {
    const SaveStart& start = kSaveStarts[0];
    ASSERT_TRUE(start.player_file && start.backup);
    LayOut(disk, start);
    ASSERT_TRUE(Save());
    const int calls = disk_->calls;
    for (int at = 1; at <= calls; ++at) {
      SCOPED_TRACE(std::string(disk.label) + ": PLAYER.DAT taken away before call " + std::to_string(at));
      LayOut(disk, start);
      disk_->before_call = [&](int call) {
        if (call == at) disk_->Root()->entries["SAVE2"]->entries.erase("PLAYER.DAT");
      };
      const SaveResult result = *Save();
      disk_->before_call = nullptr;
      EXPECT_NE(result.outcome, SaveOutcome::kFailed) << static_cast<int>(result.step) << " " << result.error;
      if (result.outcome == SaveOutcome::kChangedOnDisk) {
        EXPECT_EQ(Bytes("PLAYER.DAT"), std::nullopt);
        EXPECT_EQ(Bytes("PLAYER.OLD"), older_);
      }
      for (const auto& [name, node] : disk_->Find("SAVE2", true)->entries) EXPECT_FALSE(IsShortLivedName(name));
    }
  }
}

// A program with a file of the save folder open (the game, in DOSBox) would
// write its own character over the save: nothing is saved, nothing kept.
TEST_F(SaveRules, AProgramWithTheSaveFolderOpenStopsTheSaveBeforeAnythingChanges) {
  for (const bool holds_files : {true, false}) {
    SCOPED_TRACE(holds_files ? "holds a file of the save folder" : "DOSBox standing in the game folder");
    LayOut(kDiskKinds[0], kSaveStarts[0]);
    disk_->machine.users["/SAVE2"] = {{4242, "dosbox", holds_files}};
    const long changes = disk_->changes;
    const SaveResult result = *Save();
    if (!holds_files) {
      EXPECT_EQ(result.outcome, SaveOutcome::kSaved);
      continue;
    }
    EXPECT_EQ(result.outcome, SaveOutcome::kInUse);
    ASSERT_EQ(result.users.size(), 1u);
    EXPECT_EQ(result.users[0].process, 4242);
    EXPECT_EQ(disk_->changes, changes);
    EXPECT_EQ(Names(), "PLAYER.DAT PLAYER.OLD");
    EXPECT_TRUE(KeptInHistory().empty());
  }
}

// A disk that hands a replaced file's clusters out again reads it back as
// zeros, and short (FUSE FAT), at any instant: the program never writes
// those bytes as PLAYER.DAT; they are the disk's, not a save of the game's.
TEST_F(SaveRules, BytesThatDoNotReadBackWholeAreNeverWritten) {
  const std::string zeros(201, '\0');
  for (const DiskKind& disk : kDiskKinds) {
    const SaveStart& start = kSaveStarts[0];
    LayOut(disk, start);
    ASSERT_TRUE(Save());
    const int calls = disk_->calls;
    for (int at = 1; at <= calls; ++at) {
      SCOPED_TRACE(std::string(disk.label) + ": the former file reads as zeros from call " + std::to_string(at));
      LayOut(disk, start);
      const MemoryStorage::NodePtr former = disk_->Find("SAVE2/PLAYER.DAT", false);
      disk_->before_call = [&](int call) {
        if (call == at) former->bytes = zeros;
      };
      const SaveResult result = *Save();
      disk_->before_call = nullptr;
      const MemoryStorage::NodePtr dat = disk_->Find("SAVE2/PLAYER.DAT", false);
      ASSERT_NE(dat, nullptr);
      // Zeros stand as PLAYER.DAT only in the file they came to, never in one the program wrote.
      if (dat != former) {
        EXPECT_TRUE(dat->bytes == image_ || dat->bytes == former_);
      }
      if (result.outcome == SaveOutcome::kSaved) {
        EXPECT_EQ(dat->bytes, image_);
      }
      for (const auto& [name, node] : disk_->Find("SAVE2", true)->entries) {
        if (node != former) {
          EXPECT_NE(node->bytes, zeros) << name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tamberlyx
