#include "storage/SaveFile.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

#include "storage/PosixFileSystem.h"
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

// A position 2 in upper-case names with a former player.dat and an older
// backup, and the image a save should write.
class SaveFileTest : public ::testing::Test {
 protected:
  SaveFileTest() {
    former_ = testing::PlayerImage(400, 90, 90, testing::kSampleValues);
    older_ = testing::PlayerImage(400, 90, 90, {});
    image_ = former_;
    image_[31] = static_cast<char>(image_[31] ^ 0x55);
    WriteBytes("SAVE2/PLAYER.DAT", former_);
    WriteBytes("SAVE2/PLAYER.OLD", older_);
    state_.FileImage = image_;
    state_.CurrentPosition = 2;
  }

  // Saves as the main flow does, right after the unanswered save question;
  // returns whether the failure screen was shown.
  bool Save(FileSystem& files) {
    ScriptedConsole s;
    s.console.PrintText(kSaveQuestion);
    s.host.Type("k");
    SaveFileImage(state_, s.console, files);
    shown_ = s.host.frames;
    return !shown_.empty();
  }

  TempFolder folder_;
  EditorState state_;
  std::string former_, older_, image_;
  std::vector<testing::Frame> shown_;
};

TEST_F(SaveFileTest, KeepsTheFormerFileAsBackupAndWritesTheImage) {
  chmod("SAVE2/PLAYER.DAT", 0666);  // wider than the umask lets a new file be
  PosixFileSystem files;
  EXPECT_FALSE(Save(files));
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), former_);
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
  struct stat written;
  ASSERT_EQ(stat("SAVE2/PLAYER.DAT", &written), 0);
  EXPECT_EQ(written.st_mode & 07777, 0666u);
  EXPECT_EQ(state_.IoErrorFlag, 0);

  // A second save makes the first save's file the backup.
  const std::string first = image_;
  state_.FileImage[40] = static_cast<char>(state_.FileImage[40] ^ 1);
  EXPECT_FALSE(Save(files));
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), first);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), state_.FileImage);
}

TEST_F(SaveFileTest, NewNamesTakeTheCaseOfTheFormerFile) {
  struct Case {
    const char* former;
    const char* older;
    const char* listing;
  };
  const std::vector<Case> cases = {
      {"player.dat", "player.old", "player.dat player.old"},
      {"Player.Dat", nullptr, "Player.Dat Player.Old"},
      {"PLAYER.DAT", "player.old", "PLAYER.DAT PLAYER.OLD"},
      {"player.dat", nullptr, "player.dat player.old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.former);
    std::filesystem::remove_all("SAVE2");
    std::filesystem::remove_all("save2");
    WriteBytes(std::string("save2/") + c.former, former_);
    if (c.older != nullptr) WriteBytes(std::string("save2/") + c.older, older_);
    PosixFileSystem files;
    EXPECT_FALSE(Save(files));
    EXPECT_EQ(Listing("save2"), c.listing);
  }
}

TEST_F(SaveFileTest, ABackupThatCannotBeDeletedStopsTheSaveAndKeepsTheFormerFile) {
  // A folder named like the backup cannot be deleted as a file, so the former
  // file cannot become the backup; writing over it would leave no copy.
  std::filesystem::remove("SAVE2/PLAYER.OLD");
  std::filesystem::create_directories("SAVE2/player.old/kept");
  PosixFileSystem files;
  EXPECT_TRUE(Save(files));
  EXPECT_EQ(shown_.at(0).Line(2), "An error occurred during the save.  Files may have been corrupted.");
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
  EXPECT_TRUE(std::filesystem::exists("SAVE2/player.old/kept"));
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT player.old");
}

TEST_F(SaveFileTest, AMissingPlayerFileIsCreated) {
  std::filesystem::remove("SAVE2/PLAYER.DAT");
  PosixFileSystem files;
  EXPECT_FALSE(Save(files));
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
}

TEST_F(SaveFileTest, AFullDiskShowsTheFailureScreen) {
  // A file size limit below the image fails the write part-way, as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  PosixFileSystem files;
  const bool failed = Save(files);
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_TRUE(failed);
  ASSERT_EQ(shown_.size(), 1u);
  const testing::Frame& screen = shown_[0];
  EXPECT_EQ(screen.Line(1), "Do you wish to save your new attribute settings [Y/N]?");
  EXPECT_EQ(screen.Line(2), "An error occurred during the save.  Files may have been corrupted.");
  EXPECT_EQ(screen.Line(3), "Press a Key to Continue...");
  EXPECT_EQ(screen.beeps, 2);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), former_);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT")->size(), 100u);
  EXPECT_EQ(state_.IoErrorFlag, 1);
}

TEST_F(SaveFileTest, ShortWritesAreContinued) {
  testing::FaultyFileSystem files;
  files.longest_write = 7;
  EXPECT_FALSE(Save(files));
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
}

// Walks a failure through every call a save makes and checks that the former
// file survives whole, that no failure screen means the image was written, and
// that the screen shows for every failing step but the look at the file's mode.
void WalkEveryFault(const std::string& label, const std::function<void()>& lay_out,
                    const std::function<bool(FileSystem&)>& save, const std::string& former,
                    const std::string& image, int expected_calls) {
  lay_out();
  testing::FaultyFileSystem counting;
  ASSERT_FALSE(save(counting)) << label;
  ASSERT_EQ(counting.calls, expected_calls) << label;
  for (int fail_at = 1; fail_at <= counting.calls; ++fail_at) {
    lay_out();
    testing::FaultyFileSystem files;
    files.fail_at = fail_at;
    const bool failure_shown = save(files);
    const std::string failed = counting.log[fail_at - 1];
    SCOPED_TRACE(label + ": " + failed);
    const auto dat = ReadBytes("SAVE2/PLAYER.DAT");
    const auto old = ReadBytes("SAVE2/PLAYER.OLD");
    EXPECT_TRUE(dat == former || old == former);
    if (!failure_shown) {
      EXPECT_EQ(dat, image);
    }
    EXPECT_EQ(failure_shown, failed.rfind("stat", 0) != 0);
    EXPECT_TRUE(files.open_handles.empty());
  }
}

TEST_F(SaveFileTest, EveryFaultLeavesTheFormerFileWhole) {
  const auto save = [this](FileSystem& files) {
    state_.IoErrorFlag = 0;
    return Save(files);
  };
  // stat, unlink, rename, open, write, fsync, close, fsync folder.
  WalkEveryFault("with a backup", [this] {
    WriteBytes("SAVE2/PLAYER.DAT", former_);
    WriteBytes("SAVE2/PLAYER.OLD", older_);
  }, save, former_, image_, 8);
  // The first save of a position: no backup to delete.
  WalkEveryFault("first save", [this] {
    WriteBytes("SAVE2/PLAYER.DAT", former_);
    std::filesystem::remove("SAVE2/PLAYER.OLD");
  }, save, former_, image_, 7);
}

}  // namespace
}  // namespace tamberlyx
