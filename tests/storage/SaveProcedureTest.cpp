#include "storage/SaveNotices.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "platform/posix/PosixFileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/SampleGame.h"
#include "support/ScriptedHost.h"
#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

using testing::Listing;
using testing::ReadBytes;
using testing::ScriptedConsole;
using testing::TempFolder;
using testing::WriteBytes;

constexpr const char* kSaveQuestion = "Do you wish to save your new attribute settings [Y/N]? ";
constexpr const char* kFailure = "An error occurred during the save.  Files may have been corrupted.";
constexpr const char* kChanged = "PLAYER.DAT has changed since it was loaded.  Nothing was saved.";

// A position 2 in upper-case names with a former player.dat and an older
// backup, and the image a save should write.
class SaveFileTest : public ::testing::Test {
 protected:
  SaveFileTest() {
    former_ = testing::PlayerImage(400, 90, 90, testing::kSampleValues);
    older_ = testing::PlayerImage(400, 90, 90, {});
    image_ = former_;
    image_[31] = static_cast<char>(image_[31] ^ 0x55);
    LayOut(true);
    state_.CurrentPosition = 2;
  }

  void LayOut(bool with_backup) {
    std::filesystem::remove_all("SAVE2");
    WriteBytes("SAVE2/PLAYER.DAT", former_);
    if (with_backup) WriteBytes("SAVE2/PLAYER.OLD", older_);
    state_.LoadedImage = former_;
    state_.FileImage = image_;
  }

  // Saves as the main flow does, right after the unanswered save question.
  SaveOutcome Save(FileSystem& files) {
    ScriptedConsole s;
    s.console.PrintText(kSaveQuestion);
    s.host.Type("k");
    const SaveOutcome outcome = SaveFileImage(state_, s.console, files);
    shown_ = s.host.frames;
    return outcome;
  }

  TempFolder folder_;
  EditorState state_;
  std::string former_, older_, image_;
  std::vector<testing::Frame> shown_;
};

TEST_F(SaveFileTest, KeepsTheFormerFileAsBackupAndWritesTheImage) {
  chmod("SAVE2/PLAYER.DAT", 0666);  // wider than the umask lets a new file be
  PosixFileSystem files;
  EXPECT_EQ(Save(files), SaveOutcome::kSaved);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), former_);
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
  struct stat written;
  ASSERT_EQ(stat("SAVE2/PLAYER.DAT", &written), 0);
  EXPECT_EQ(written.st_mode & 07777, 0666u);

  // A second save makes the first save's file the backup; the two names of
  // the former file part, so the backup keeps the first image.
  const std::string first = image_;
  state_.FileImage[40] = static_cast<char>(state_.FileImage[40] ^ 1);
  EXPECT_EQ(Save(files), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), first);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), state_.FileImage);
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
}

TEST_F(SaveFileTest, NewNamesTakeTheCaseOfTheFormerFile) {
  struct Case {
    const char* folder;
    std::vector<const char*> before;
    const char* listing;
  };
  const std::vector<Case> cases = {
      {"save2", {"player.dat", "player.old"}, "player.dat player.old"},
      {"save2", {"Player.Dat"}, "Player.Dat Player.Old"},
      {"SAVE2", {"PLAYER.DAT", "player.old", "Player.Old"}, "PLAYER.DAT PLAYER.OLD"},
      {"save2", {"player.dat", "TAMBERLX.TMP", "tamberlx.tmp"}, "player.dat player.old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before[0]);
    std::filesystem::remove_all("SAVE2");
    std::filesystem::remove_all("save2");
    for (const char* name : c.before) WriteBytes(std::string(c.folder) + "/" + name, former_);
    state_.LoadedImage = former_;
    PosixFileSystem files;
    EXPECT_EQ(Save(files), SaveOutcome::kSaved);
    EXPECT_EQ(Listing(c.folder), c.listing);
  }
}

TEST_F(SaveFileTest, AFirstSaveCreatesPlayerFileInTheFolderCaseAndKeepsAnyBackup) {
  for (const char* folder : {"SAVE2", "save2"}) {
    SCOPED_TRACE(folder);
    std::filesystem::remove_all("SAVE2");
    WriteBytes(std::string(folder) + "/PLAYER.OLD", older_);
    PosixFileSystem files;
    EXPECT_EQ(Save(files), SaveOutcome::kSaved);
    const std::string created = std::string(folder) + (folder[0] == 'S' ? "/PLAYER.DAT" : "/player.dat");
    EXPECT_EQ(ReadBytes(created), image_);
    EXPECT_EQ(ReadBytes(std::string(folder) + "/PLAYER.OLD"), older_);
    std::filesystem::remove_all(folder);
  }
}

TEST_F(SaveFileTest, AFolderInThePlaceOfAFileStopsTheSaveAndKeepsEverything) {
  // Removing it is not ours to do, and a file beside it in another case would
  // give the folder two names that differ only in case.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"player.old/kept", "PLAYER.DAT"},
      {"Tamberlx.Tmp/kept", "PLAYER.DAT"},
      {"player.dat/kept", nullptr},
  };
  for (const auto& [folder, player_file] : cases) {
    SCOPED_TRACE(folder);
    LayOut(false);
    if (player_file == nullptr) std::filesystem::remove("SAVE2/PLAYER.DAT");
    std::filesystem::create_directories(std::string("SAVE2/") + folder);
    const std::string before = Listing("SAVE2");
    PosixFileSystem files;
    EXPECT_EQ(Save(files), SaveOutcome::kFailed);
    EXPECT_EQ(shown_.at(0).Line(2), kFailure);
    EXPECT_EQ(Listing("SAVE2"), before);
    if (player_file != nullptr) {
      EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
    }
    std::filesystem::remove_all(std::string("SAVE2/") + folder);
  }
}

TEST_F(SaveFileTest, APlayerFileChangedSinceLoadingIsKept) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"the game saved meanwhile", older_},
      {"grown past the largest file", std::string(32768, 'x')},
  };
  for (const auto& [label, on_disk] : cases) {
    SCOPED_TRACE(label);
    LayOut(true);
    WriteBytes("SAVE2/PLAYER.DAT", on_disk);
    PosixFileSystem files;
    EXPECT_EQ(Save(files), SaveOutcome::kChangedOnDisk);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Line(1), "Do you wish to save your new attribute settings [Y/N]?");
    EXPECT_EQ(shown_[0].Line(2), kChanged);
    EXPECT_EQ(shown_[0].Line(3), "Press a Key to Continue...");
    EXPECT_EQ(shown_[0].beeps, 2);
    EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), on_disk);
    EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), older_);
    EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
  }
}

TEST_F(SaveFileTest, NothingIsWrittenThroughALink) {
  WriteBytes("victim", "precious");
  // A link left at the short-lived file's name is removed, not followed.
  symlink("../victim", "SAVE2/TAMBERLX.TMP");
  PosixFileSystem files;
  EXPECT_EQ(Save(files), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("victim"), "precious");
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");

  // A player.dat that is a link: the link is replaced by the new file.
  LayOut(true);
  WriteBytes("linked.dat", former_);
  std::filesystem::remove("SAVE2/PLAYER.DAT");
  symlink("../linked.dat", "SAVE2/PLAYER.DAT");
  EXPECT_EQ(Save(files), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("linked.dat"), former_);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
  EXPECT_FALSE(std::filesystem::is_symlink("SAVE2/PLAYER.DAT"));
}

TEST_F(SaveFileTest, ALinkPlantedDuringTheSaveIsNeverFollowed) {
  // Planted right before the create of the short-lived file, before the copy
  // of the backup (the short-lived file's second create), and before the
  // first save's rename.
  struct Case {
    const char* label;
    bool first_save;
    bool refuse_links;
    std::string plant_before;
    const char* link_name;
    int occurrence = 1;  // of the call `plant_before`
  };
  const std::vector<Case> cases = {
      {"at the new file", false, false, "create SAVE2/TAMBERLX.TMP", "SAVE2/TAMBERLX.TMP"},
      {"at the backup copy", false, true, "create SAVE2/TAMBERLX.TMP", "SAVE2/TAMBERLX.TMP", 2},
      {"at a first save's player.dat", true, false, "rename-noreplace", "SAVE2/PLAYER.DAT"},
      {"at player.dat where nothing refuses", true, true, "list SAVE2", "SAVE2/PLAYER.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LayOut(true);
    if (c.first_save) std::filesystem::remove("SAVE2/PLAYER.DAT");
    WriteBytes("victim", "precious");
    testing::FaultyFileSystem files;
    files.refuse_links = c.refuse_links;
    files.refuse_no_replace = c.refuse_links;
    int listings = 0;
    int matches = 0;
    files.before_call = [&](const std::string& call) {
      // The first save's last check lists the folder a second time.
      if (call.rfind("list SAVE2", 0) == 0 && ++listings < 2) return;
      if (call.rfind(c.plant_before, 0) == 0 && ++matches == c.occurrence &&
          !std::filesystem::is_symlink(c.link_name)) {
        symlink("../victim", c.link_name);
      }
    };
    EXPECT_EQ(Save(files), SaveOutcome::kFailed);
    EXPECT_EQ(ReadBytes("victim"), "precious");
    if (!c.first_save) {
      EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
    }
    EXPECT_FALSE(std::filesystem::exists("SAVE2/TAMBERLX.TMP") &&
                 !std::filesystem::is_symlink("SAVE2/TAMBERLX.TMP"));
    EXPECT_TRUE(files.open_handles.empty());
  }
}

TEST_F(SaveFileTest, AFileSizeLimitFailsTheSaveAndARetryWithRoomSucceeds) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  PosixFileSystem files;
  const SaveOutcome limited = Save(files);
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_EQ(limited, SaveOutcome::kFailed);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].Line(1), "Do you wish to save your new attribute settings [Y/N]?");
  EXPECT_EQ(shown_[0].Line(2), kFailure);
  EXPECT_EQ(shown_[0].Line(3), "Press a Key to Continue...");
  EXPECT_EQ(shown_[0].beeps, 2);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), older_);
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");

  EXPECT_EQ(Save(files), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), former_);
}

TEST_F(SaveFileTest, ShortWritesAreContinued) {
  testing::FaultyFileSystem files;
  files.longest_write = 7;
  EXPECT_EQ(Save(files), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
}

// The disks a save must work on, by what they refuse.
struct Disk {
  const char* label;
  bool refuse_links;
  bool refuse_no_replace;
  bool refuse_modes;
};
const std::vector<Disk> kDisks = {
    {"everything works", false, false, false},    {"no links", true, false, false},
    {"no no-replace rename", false, true, false}, {"no modes", false, false, true},
    {"no links, no no-replace", true, true, false}, {"FAT: nothing", true, true, true},
};

// The starting points of a save: with an older backup, the first save of a
// position, and a player.dat that vanished since loading.
struct Start {
  const char* label;
  bool player_file;
  bool backup;
};
const std::vector<Start> kStarts = {{"with a backup", true, true}, {"no backup yet", true, false},
                                    {"no player.dat", false, true}};

class SaveWalk : public SaveFileTest {
 protected:
  void LayOut(const Start& start) {
    SaveFileTest::LayOut(start.backup);
    if (!start.player_file) std::filesystem::remove("SAVE2/PLAYER.DAT");
  }

  testing::FaultyFileSystem On(const Disk& disk) {
    testing::FaultyFileSystem files;
    files.state_folder = "state";
    files.refuse_links = disk.refuse_links;
    files.refuse_no_replace = disk.refuse_no_replace;
    files.refuse_modes = disk.refuse_modes;
    return files;
  }

  // The files a save leaves must be whole characters, and nothing else may be left.
  void ExpectAfterSave(const Start& start, SaveOutcome outcome, bool renamed) {
    const auto dat = ReadBytes("SAVE2/PLAYER.DAT");
    const auto old = ReadBytes("SAVE2/PLAYER.OLD");
    const std::string before = start.player_file ? former_ : "";
    if (outcome == SaveOutcome::kSaved || renamed) {
      EXPECT_EQ(dat, image_);
      EXPECT_EQ(old, start.player_file ? former_ : older_);
      EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
    } else {
      EXPECT_EQ(outcome, SaveOutcome::kFailed);
      EXPECT_EQ(dat.value_or(""), before);
      if (old) {
        EXPECT_TRUE(*old == older_ || *old == former_);
      }
      EXPECT_FALSE(std::filesystem::exists("SAVE2/TAMBERLX.TMP"));
    }
  }
};

TEST_F(SaveWalk, EveryFailingStepLeavesPlayerFileWhole) {
  int walked = 0;
  for (const Disk& disk : kDisks) {
    for (const Start& start : kStarts) {
      LayOut(start);
      testing::FaultyFileSystem counting = On(disk);
      ASSERT_EQ(Save(counting), SaveOutcome::kSaved) << disk.label << ", " << start.label;
      ExpectAfterSave(start, SaveOutcome::kSaved, false);
      int first_create = 0;
      while (counting.log[first_create].rfind("create", 0) != 0) ++first_create;
      // Once the save is done, the history keeps the former file; its steps come last.
      int history_start = 0;
      while (history_start < counting.calls && counting.log[history_start].find(" state/") == std::string::npos) {
        ++history_start;
      }
      for (int error : {EIO, ENOSPC, EACCES}) {
        for (int fail_at = 1; fail_at <= counting.calls; ++fail_at) {
          const std::string step = counting.log[fail_at - 1];
          SCOPED_TRACE(std::string(disk.label) + ", " + start.label + ": " + step + " fails with " +
                       std::to_string(error));
          LayOut(start);
          testing::FaultyFileSystem files = On(disk);
          files.fail_at = fail_at;
          files.error = error;
          const SaveOutcome outcome = Save(files);
          // The folder's sync comes after the rename: the new file is in place.
          const bool renamed = step.rfind("fsync-folder", 0) == 0 && fail_at <= history_start;
          // Closing the former file after reading it is the one step whose
          // failure changes nothing.
          // A history that cannot be written leaves the save done and the screens silent.
          const bool harmless = (step == "close" && fail_at <= first_create) || fail_at > history_start;
          EXPECT_EQ(outcome, harmless ? SaveOutcome::kSaved : SaveOutcome::kFailed);
          ExpectAfterSave(start, outcome, renamed);
          EXPECT_EQ(shown_.size(), harmless ? 0u : 1u);
          EXPECT_TRUE(files.open_handles.empty());
          ++walked;
        }
      }
    }
  }
  RecordProperty("steps_walked", walked);
}

TEST_F(SaveWalk, AKillAtEveryStepLeavesPlayerFileWholeAndTheNextSaveCleansUp) {
  for (const Disk& disk : kDisks) {
    for (const Start& start : kStarts) {
      LayOut(start);
      testing::FaultyFileSystem counting = On(disk);
      ASSERT_EQ(Save(counting), SaveOutcome::kSaved);
      for (int stop_at = 1; stop_at <= counting.calls; ++stop_at) {
        SCOPED_TRACE(std::string(disk.label) + ", " + start.label + ": killed at " + counting.log[stop_at - 1]);
        LayOut(start);
        testing::FaultyFileSystem killed = On(disk);
        killed.stop_at = stop_at;
        Save(killed);
        killed.CloseLeftovers();
        const auto dat = ReadBytes("SAVE2/PLAYER.DAT");
        const std::string before = start.player_file ? former_ : "";
        EXPECT_TRUE(dat.value_or("") == before || dat == image_);
        // So is a backup, where there is one: never a partial copy.
        const auto old = ReadBytes("SAVE2/PLAYER.OLD");
        EXPECT_TRUE(!old || *old == older_ || *old == former_);
        if (!start.player_file && !dat) continue;
        // The next save starts from what the killed one left.
        state_.LoadedImage = *dat;
        testing::FaultyFileSystem files = On(disk);
        EXPECT_EQ(Save(files), SaveOutcome::kSaved);
        EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
        EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), *dat);
        EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
      }
    }
  }
}

}  // namespace
}  // namespace tamberlyx
