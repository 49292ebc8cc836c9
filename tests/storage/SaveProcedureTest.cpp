/*
 * Tests a whole save against real files: the former player.dat becomes the backup and the new
 * image takes its place, or the save stops and the notice says why. The fixture lays out a folder
 * and an editor state that agree, and Save runs one save and keeps its result and the screens
 * shown. Several tests disturb the save through a storage wrapper that logs and numbers its calls,
 * so that a link, an error or a write by the game can be put right at a chosen one.
 */
#include "storage/SaveFileImage.h"
#include "storage/SaveLock.h"
#include "storage/SaveNotices.h"
#include "storage/ShortLivedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/posix/PosixFileSystem.h"
#include "support/HostStorage.h"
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
constexpr const char* kAsItWas = "PLAYER.DAT is as it was; nothing was saved.";

// A position 2 in upper-case names with a former player.dat and an older
// backup, and the image a save should write.
class SaveFileTest : public ::testing::Test {
 protected:
  SaveFileTest() {
    former_ = testing::PlayerImage(400, 90, 90, testing::kSampleValues);
    older_ = testing::PlayerImage(400, 90, 90, {});
    image_ = former_;
    // An exclusive or with a value other than 0 always changes the byte, so the image is sure to
    // differ from the former file.
    image_[31] = static_cast<char>(image_[31] ^ 0x55);
    LayOut(true);
    state_.CurrentPosition = 2;
  }

  // Puts disk and state back in agreement. Cases in a loop need this before each save, because a
  // finished save leaves its image as the loaded one, and a player.dat that differs from
  // LoadedImage ends in kChangedOnDisk.
  void LayOut(bool with_backup) {
    std::filesystem::remove_all("SAVE2");
    WriteBytes("SAVE2/PLAYER.DAT", former_);
    if (with_backup) WriteBytes("SAVE2/PLAYER.OLD", older_);
    state_.LoadedImage = former_;
    state_.FileImage = image_;
  }

  // Saves as the main flow does, right after the unanswered save question.
  SaveOutcome Save(const Storage& files) {
    // A new console each time keeps frames of an earlier save out of shown_, which stays empty
    // when no notice appears. The key typed ahead is for the notice's pause.
    ScriptedConsole s;
    s.console.PrintText(kSaveQuestion);
    s.host.Type("k");
    result_ = SaveFileImage(state_, s.console, files);
    shown_ = s.host.frames;
    return result_.outcome;
  }

  TempFolder folder_;
  EditorState state_;
  std::string former_, older_, image_;
  std::vector<testing::Frame> shown_;
  SaveResult result_;
};

TEST_F(SaveFileTest, KeepsTheFormerFileAsBackupAndWritesTheImage) {
  chmod("SAVE2/PLAYER.DAT", 0666);  // wider than the umask lets a new file be
  testing::HostStorage files;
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
  // Two backups that differ only in case end as the one PLAYER.OLD, and leftover TAMBERLX.TMP
  // files go in either case. Player.Dat gives Player.Old, so mixed case carries over too.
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
    testing::HostStorage files;
    EXPECT_EQ(Save(files), SaveOutcome::kSaved);
    EXPECT_EQ(Listing(c.folder), c.listing);
  }
}

TEST_F(SaveFileTest, AFirstSaveCreatesPlayerFileInTheFolderCaseAndKeepsAnyBackup) {
  for (const char* folder : {"SAVE2", "save2"}) {
    SCOPED_TRACE(folder);
    std::filesystem::remove_all("SAVE2");
    // The backup is in capitals in both folders, which shows that the new file's case comes from
    // the folder: save2 gets player.dat beside PLAYER.OLD.
    WriteBytes(std::string(folder) + "/PLAYER.OLD", older_);
    // An empty loaded image stands for a position that had no player file, so finding none on disk
    // is not taken for a change.
    state_.LoadedImage.clear();
    testing::HostStorage files;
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
  struct Case {
    const char* folder;
    const char* player_file;
    const char* cause;
  };
  // Each name is a folder with another inside it, so a plain removal could not succeed. Some
  // spellings differ from those in the notices, as player.old against PLAYER.OLD, because names
  // are matched without regard to case.
  const std::vector<Case> cases = {
      {"player.old/kept", "PLAYER.DAT", "Cause: making PLAYER.OLD: Is a directory."},
      {"Tamberlx.Tmp/kept", "PLAYER.DAT", "Cause: removing a stopped save's file: Is a directory."},
      {"TLX0A1B2.TMP/kept", "PLAYER.DAT", "Cause: removing a stopped save's file: Is a directory."},
      {"player.dat/kept", nullptr, "Cause: replacing PLAYER.DAT: File exists."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    LayOut(false);
    if (c.player_file == nullptr) {
      // The first save of a position meets a folder by that name.
      std::filesystem::remove("SAVE2/PLAYER.DAT");
      state_.LoadedImage.clear();
    }
    std::filesystem::create_directories(std::string("SAVE2/") + c.folder);
    const std::string before = Listing("SAVE2");
    testing::HostStorage files;
    EXPECT_EQ(Save(files), SaveOutcome::kFailed);
    EXPECT_EQ(shown_.at(0).Line(2), kFailure);
    EXPECT_EQ(shown_.at(0).Line(3), kAsItWas);
    EXPECT_EQ(shown_.at(0).Line(4), c.cause);
    EXPECT_EQ(Listing("SAVE2"), before);
    if (c.player_file != nullptr) {
      EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
    }
    std::filesystem::remove_all(std::string("SAVE2/") + c.folder);
  }
}

TEST_F(SaveFileTest, APlayerFileChangedSinceLoadingIsKept) {
  // The second value is what player.dat holds when the save begins, and nullopt means no such
  // file; the two rows with nullopt are told apart by label below.
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"the game saved meanwhile", older_},
      {"grown past the largest file", std::string(32768, 'x')},
      {"deleted", std::nullopt},
      {"its folder swapped for an empty one", std::nullopt},
  };
  for (const auto& [label, on_disk] : cases) {
    SCOPED_TRACE(label);
    LayOut(true);
    if (on_disk) {
      WriteBytes("SAVE2/PLAYER.DAT", *on_disk);
    } else if (std::string(label) == "deleted") {
      std::filesystem::remove("SAVE2/PLAYER.DAT");
    } else {
      std::filesystem::rename("SAVE2", "SAVE2.moved");
      std::filesystem::create_directory("SAVE2");
    }
    const std::string before = Listing("SAVE2");
    testing::HostStorage files;
    EXPECT_EQ(Save(files), SaveOutcome::kChangedOnDisk);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Line(1), "Do you wish to save your new attribute settings [Y/N]?");
    EXPECT_EQ(shown_[0].Line(2), kChanged);
    EXPECT_EQ(shown_[0].Line(3), "Quit the game (and DOSBox), then open the position again.");
    EXPECT_EQ(shown_[0].Line(4), "Press a Key to Continue...");
    EXPECT_EQ(shown_[0].beeps, 2);
    // ReadBytes gives nullopt for a missing file, so the rows without one also check that the save
    // did not create it.
    EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), on_disk);
    EXPECT_EQ(Listing("SAVE2"), before);
    std::filesystem::remove_all("SAVE2.moved");
  }
}

TEST_F(SaveFileTest, NothingIsWrittenThroughALink) {
  WriteBytes("victim", "precious");
  // A link left at the short-lived file's name is removed, not followed.
  symlink("../victim", "SAVE2/TAMBERLX.TMP");
  symlink("../victim", "SAVE2/TLXABCDE.TMP");
  testing::HostStorage files;
  EXPECT_EQ(Save(files), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("victim"), "precious");
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");

  // A player.dat that is a link: the link is replaced by the new file.
  LayOut(true);
  // The link's target holds the loaded bytes, so the save sees no change and gets as far as
  // replacing the link.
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
    int occurrence;  // of the call `plant_before`
    SaveOutcome outcome;
  };
  // A link at a short-lived name makes the save take another name; one at
  // PLAYER.DAT on a first save stops it.
  const std::vector<Case> cases = {
      {"at the new file", false, false, "create SAVE2/TLX", 1, SaveOutcome::kSaved},
      {"at the backup copy", false, true, "create SAVE2/TLX", 2, SaveOutcome::kSaved},
      {"at a first save's player.dat", true, false, "rename-noreplace", 1, SaveOutcome::kFailed},
      {"at player.dat where nothing refuses", true, true, "list SAVE2", 1, SaveOutcome::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LayOut(true);
    if (c.first_save) {
      std::filesystem::remove("SAVE2/PLAYER.DAT");
      state_.LoadedImage.clear();
    }
    WriteBytes("victim", "precious");
    testing::FaultyStorage files;
    // One flag turns off links, renames that refuse to replace, and exchanges together, so the
    // save has to use its fallback for each.
    files.refuse_links = c.refuse_links;
    files.refuse_no_replace = c.refuse_links;
    files.refuse_exchange = c.refuse_links;
    int listings = 0;
    int matches = 0;
    std::string planted;
    files.before_call = [&](const std::string& call) {
      // The first save's last check lists the folder a second time.
      if (call.rfind("list SAVE2", 0) == 0 && ++listings < 2) return;
      // Short-circuiting counts only calls that match. For "list SAVE2" the first listing has
      // returned above, so occurrence 1 is the second listing; for "create SAVE2/TLX" occurrence 2
      // is the backup copy.
      if (call.rfind(c.plant_before, 0) != 0 || ++matches != c.occurrence) return;
      // The logged call is its name, a space and the path, so the part after the first space is
      // the name about to be created.
      planted = c.first_save ? "SAVE2/PLAYER.DAT" : call.substr(call.find(' ') + 1);
      symlink("../victim", planted.c_str());
    };
    EXPECT_EQ(Save(files), c.outcome);
    // Without this a case would pass when its call never came and no link was planted.
    EXPECT_FALSE(planted.empty());
    EXPECT_EQ(ReadBytes("victim"), "precious");
    if (!c.first_save) {
      EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), c.outcome == SaveOutcome::kSaved ? image_ : former_);
    }
    // A short-lived name may remain only as the planted link itself; a plain file of that name
    // would be the save's own leftover.
    for (const auto& entry : std::filesystem::directory_iterator("SAVE2")) {
      EXPECT_FALSE(IsShortLivedName(entry.path().filename().string()) && !entry.is_symlink());
    }
    EXPECT_TRUE(files.open_handles.empty());
    std::filesystem::remove("victim");
  }
}

TEST_F(SaveFileTest, AFileSizeLimitFailsTheSaveAndARetryWithRoomSucceeds) {
  // By default the signal sent at the size limit ends the process; ignored, the write fails with
  // EFBIG instead and the save can report it.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  testing::HostStorage files;
  const SaveOutcome limited = Save(files);
  // Restored before the first assertion: a failed ASSERT leaves the test at once, and the limit
  // holds for the whole process, the test's own output files included.
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_EQ(limited, SaveOutcome::kFailed);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].Line(1), "Do you wish to save your new attribute settings [Y/N]?");
  EXPECT_EQ(shown_[0].Line(2), kFailure);
  EXPECT_EQ(shown_[0].Line(3), kAsItWas);
  EXPECT_EQ(shown_[0].Line(4), "Cause: writing the new file: File too large.");
  EXPECT_EQ(shown_[0].Line(5), "Press a Key to Continue...");
  EXPECT_EQ(shown_[0].beeps, 2);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), older_);
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");

  // The same state serves again, so the failed save must have left both the loaded image and the
  // new one untouched.
  EXPECT_EQ(Save(files), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), former_);
}

TEST_F(SaveFileTest, ShortWritesAreContinued) {
  testing::FaultyStorage files;
  // Each write takes at most 7 bytes, so the image arrives whole only if the save goes on from
  // where the last write stopped.
  files.longest_write = 7;
  EXPECT_EQ(Save(files), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
}

TEST_F(SaveFileTest, WritesThatTakeNothingFailTheSave) {
  testing::FaultyStorage files;
  // A write that takes 0 bytes without an error would keep a plain retry loop going forever; the
  // save has to end it and report an input/output error.
  files.writes_take_nothing = true;
  EXPECT_EQ(Save(files), SaveOutcome::kFailed);
  EXPECT_EQ(shown_.at(0).Line(4), "Cause: writing the new file: Input/output error.");
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
}

TEST_F(SaveFileTest, TheNewFileTakesTheModeOfTheFormerOneSetIdAndStickyBitsIncluded) {
  // The octal modes add set-user-ID (04000), set-group-ID (02000) and sticky (01000) to the plain
  // ones. A write or a change of owner can clear the set-ID bits, so they are sure to survive only
  // if the mode is applied after those steps.
  const std::vector<int> modes = {0644, 0600, 0444, 0, 04755, 02750, 01644, 06777};
  for (int mode : modes) {
    SCOPED_TRACE(mode);
    // Only root reads a file of mode 000; everyone else cannot load it to begin with.
    if (mode == 0 && geteuid() != 0) continue;
    LayOut(true);
    ASSERT_EQ(chmod("SAVE2/PLAYER.DAT", static_cast<mode_t>(mode)), 0);
    testing::HostStorage files;
    EXPECT_EQ(Save(files), SaveOutcome::kSaved);
    struct stat written;
    ASSERT_EQ(stat("SAVE2/PLAYER.DAT", &written), 0);
    EXPECT_EQ(static_cast<int>(written.st_mode & 07777), mode);
    EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
  }
}

TEST_F(SaveFileTest, ASaveAsRootKeepsTheOwnerOfTheFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  for (bool links : {true, false}) {
    SCOPED_TRACE(links ? "PLAYER.OLD a second name" : "PLAYER.OLD a copy");
    LayOut(true);
    // The owner is set first because a change of owner can clear the set-group-ID bit in 02640.
    ASSERT_EQ(chown("SAVE2/PLAYER.DAT", 65534, 65533), 0);
    ASSERT_EQ(chmod("SAVE2/PLAYER.DAT", 02640), 0);
    testing::FaultyStorage files;
    // A second name shares the former file's owner and mode by itself, while a copy is a new file
    // of root's and has to be given both. PLAYER.DAT is a new file on either route.
    files.refuse_links = !links;
    EXPECT_EQ(Save(files), SaveOutcome::kSaved);
    for (const char* name : {"SAVE2/PLAYER.DAT", "SAVE2/PLAYER.OLD"}) {
      SCOPED_TRACE(name);
      struct stat status;
      ASSERT_EQ(stat(name, &status), 0);
      EXPECT_EQ(status.st_uid, 65534u);
      EXPECT_EQ(status.st_gid, 65533u);
      EXPECT_EQ(status.st_mode & 07777, 02640u);
    }
  }
}

TEST_F(SaveFileTest, EveryKindOfRefusedLinkTakesTheCopyRoute) {
  // Among these, EMLINK means the file has too many names already and EXDEV that the names lie on
  // different file systems; a copy needs no second name, so it can help with each of them.
  for (int error : {EPERM, EOPNOTSUPP, ENOSYS, EMLINK, EXDEV}) {
    SCOPED_TRACE(error);
    LayOut(true);
    testing::FaultyStorage files;
    files.refuse_links = true;
    files.link_error = error;
    EXPECT_EQ(Save(files), SaveOutcome::kSaved);
    EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
    EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), former_);
    EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
  }
}

TEST(PosixListing, NamesOfUnknownTypeAreLookedUp) {
  TempFolder folder;
  WriteBytes("SAVE1/PLAYER.DAT", "x");
  symlink("SAVE1", "LINKED");
  const int handle = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(handle, 0);
  struct Case {
    const char* name;
    unsigned char type;
    EntryKind kind;
  };
  // DT_UNKNOWN and DT_LNK say too little, so the name is looked up and links are followed: LINKED
  // counts as a folder. A name that can't be found becomes kOther. The last row gives a real
  // folder the type DT_FIFO and expects kOther, so a definite type is taken as it stands without a
  // lookup.
  const std::vector<Case> cases = {
      {"SAVE1", DT_UNKNOWN, EntryKind::kFolder},      {"SAVE1/PLAYER.DAT", DT_UNKNOWN, EntryKind::kFile},
      {"LINKED", DT_UNKNOWN, EntryKind::kFolder},     {"LINKED", DT_LNK, EntryKind::kFolder},
      {"missing", DT_UNKNOWN, EntryKind::kOther},     {"SAVE1", DT_DIR, EntryKind::kFolder},
      {"SAVE1/PLAYER.DAT", DT_REG, EntryKind::kFile}, {"SAVE1", DT_FIFO, EntryKind::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of type " + std::to_string(c.type));
    EXPECT_EQ(KindOfListed(handle, c.name, c.type), c.kind);
  }
  close(handle);
}

// A second save of the same position while the first holds its lock.
class LockedSaveTest : public SaveFileTest {
 protected:
  // Holds the folder's lock, as another save would, for `held` ms; runs
  // `before_release` just before letting go.
  void HoldLock(
      std::chrono::milliseconds held, std::function<void()> before_release = [] {}) {
    testing::HostStorage other;
    // The handle outlives this function and passes to the thread, whose Close is what lets the
    // lock go.
    const int lock = other.LockFolder("SAVE2");
    ASSERT_GE(lock, 0);
    holder_ = std::thread([this, lock, held, before_release] {
      std::this_thread::sleep_for(held);
      before_release();
      testing::HostStorage files;
      files.Close(lock);
    });
  }
  ~LockedSaveTest() override {
    // A std::thread destroyed while joinable ends the program. Joining here also finishes the
    // thread before the base fixture's members, the temporary folder among them, are destroyed;
    // tests that hold no lock have nothing to join.
    if (holder_.joinable()) holder_.join();
  }
  std::thread holder_;
};

TEST_F(LockedSaveTest, ASaveWaitsForTheOtherThenSavesOverWhatItLeft) {
  // 300 ms is well inside the save's wait, which the last of the tests with this fixture finds to
  // be at least 1900 ms, so the save gets the lock instead of giving up.
  HoldLock(std::chrono::milliseconds(300));
  testing::HostStorage files;
  EXPECT_EQ(Save(files), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
}

TEST_F(LockedSaveTest, AFileTheOtherSaveChangedIsANotice) {
  // The file changes while the save is already waiting, so the comparison with the loaded image
  // has to be made, or made again, once the lock is held.
  HoldLock(std::chrono::milliseconds(300), [this] { WriteBytes("SAVE2/PLAYER.DAT", older_); });
  testing::HostStorage files;
  EXPECT_EQ(Save(files), SaveOutcome::kChangedOnDisk);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), older_);
}

TEST_F(LockedSaveTest, ASaveThatNeverEndsFailsTheNextAfterAWait) {
  HoldLock(std::chrono::milliseconds(3000));
  testing::HostStorage files;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Save(files), SaveOutcome::kFailed);
  // The two checks bound the wait from both sides: at least 1900 ms here, and less than the 3000
  // ms after which the lock would be free and the save would succeed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_EQ(shown_.at(0).Line(3), kAsItWas);
  EXPECT_EQ(shown_.at(0).Line(4), "Cause: another save of this position did not end.");
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
}

TEST_F(SaveFileTest, AStepTheSaveNeedsFailsItAndOneTheDiskCannotDoDoesNot) {
  struct Case {
    const char* call;  // the first call of the save logged so
    int error;
    SaveOutcome outcome;
    SaveStep step;
  };
  const Case cases[] = {
      {"chown", EIO, SaveOutcome::kFailed, SaveStep::kWriteNew},
      {"chown", EPERM, SaveOutcome::kSaved, SaveStep::kNone},  // no one but root gives files away
      {"chmod", EIO, SaveOutcome::kFailed, SaveStep::kWriteNew},
      {"chmod", ENOSYS, SaveOutcome::kSaved, SaveStep::kNone},  // a disk that keeps no modes
      {"fsync", EIO, SaveOutcome::kFailed, SaveStep::kWriteNew},
      {"fsync-folder", EIO, SaveOutcome::kFailed, SaveStep::kSyncFolder},
      // A disk that keeps no locks says so in several words; each leads to the lock file.
      {"lock", ENOLCK, SaveOutcome::kSaved, SaveStep::kNone},
      {"lock", EOPNOTSUPP, SaveOutcome::kSaved, SaveStep::kNone},
      {"lock", ENOSYS, SaveOutcome::kSaved, SaveStep::kNone},
      {"lock", EINVAL, SaveOutcome::kSaved, SaveStep::kNone},
      {"lock", EIO, SaveOutcome::kFailed, SaveStep::kLock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " fails with " + std::to_string(c.error));
    LayOut(true);
    testing::FaultyStorage counting;
    ASSERT_EQ(Save(counting), SaveOutcome::kSaved);
    int at = 0;
    for (int call = 1; call <= counting.calls && at == 0; ++call) {
      const std::string& line = counting.log[call - 1];
      // The name must fill the line or be followed by a space, so "fsync" does not match
      // "fsync-folder". Calls count from 1 and the log from 0, and at stays 0 if nothing matches.
      if (line == c.call || line.rfind(std::string(c.call) + " ", 0) == 0) at = call;
    }
    ASSERT_NE(at, 0);
    LayOut(true);
    testing::FaultyStorage files;
    files.fail_at = at;
    files.error = c.error;
    EXPECT_EQ(Save(files), c.outcome);
    EXPECT_EQ(result_.step, c.step);
    if (c.step == SaveStep::kSyncFolder) {
      // The new file is in place: it is what the next save starts from, not a change.
      EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
      EXPECT_EQ(state_.LoadedImage, image_);
      state_.FileImage[40] = static_cast<char>(state_.FileImage[40] ^ 1);
      testing::HostStorage disk;
      EXPECT_EQ(Save(disk), SaveOutcome::kSaved);
    } else if (c.outcome == SaveOutcome::kFailed) {
      EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
      EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), older_);
    }
  }
}

// The start of process `process` as /proc/PID/stat counts it (clock ticks
// since boot), 0 where there is no /proc.
long long StartOf(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the program's name in parentheses and may itself hold spaces or a closing
  // one, so the search is from the end. In "17 (a) b) S 1" the text read from end + 2 begins at S,
  // the third field.
  const std::size_t end = text.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  // Counts from field 3 up to field 22, the start time, and leaves that one in field.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return std::stoll(field);
}

TEST_F(SaveFileTest, OnADiskWithoutLocksALockFileStandsForTheLockUntilItsHolderIsGone) {
  testing::HostStorage disk;
  const ProcessName self = disk.machine.ThisProcess();
  // A child that has ended and been waited for: a process number that runs no more.
  const pid_t ended = fork();
  // _exit leaves at once, so the child neither runs exit handlers nor writes out its copy of the
  // output buffers a second time.
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  // The parent serves as a running process other than this one, whose own number would count as
  // gone.
  const long long parent_start = StartOf(getppid());
  const auto holder = [](const std::string& machine, const std::string& boot, long process, long long started) {
    return LockFileText({"42", {machine, boot, process, started}, 0});
  };
  enum class Kind { kFile, kFolder, kDanglingLink };
  struct Case {
    const char* label;
    std::optional<std::string> lock_file;  // there before the save
    std::chrono::seconds age;              // of the lock file, by its time of change (below 0: ahead)
    SaveOutcome outcome;
    Kind kind = Kind::kFile;
  };
  using std::chrono::minutes;
  using std::chrono::seconds;
  // A start time settles a local holder at once: parent_start blocks the save even after a day,
  // and parent_start + 1 does not block it at all. Holders that can't be checked go by age:
  // process 1 without a start time and another machine's holder block at 9 minutes but not at 11,
  // and text cut short blocks when just made but not after 11 seconds.
  const std::vector<Case> cases = {
      {"none", std::nullopt, {}, SaveOutcome::kSaved},
      {"a process of this machine that has ended",
       holder(self.machine, self.boot, ended, 0),
       {},
       SaveOutcome::kSaved},
      {"a process of an earlier boot", holder(self.machine, "another-boot", getppid(), 0), {}, SaveOutcome::kSaved},
      {"a running process of this machine that started then, however old",
       holder(self.machine, self.boot, getppid(), parent_start), minutes(60 * 24), SaveOutcome::kFailed},
      {"a process number now of a process started at another time",
       holder(self.machine, self.boot, getppid(), parent_start + 1),
       {},
       SaveOutcome::kSaved},
      {"the number of a running process, no start time, just made",
       holder(self.machine, self.boot, 1, 0),
       {},
       SaveOutcome::kFailed},
      {"the number of a running process, no start time, 11 minutes old", holder(self.machine, self.boot, 1, 0),
       minutes(11), SaveOutcome::kSaved},
      {"another machine's, 11 minutes old", holder("elsewhere", "b", 7, 0), minutes(11), SaveOutcome::kSaved},
      {"another machine's, 9 minutes old", holder("elsewhere", "b", 7, 0), minutes(9), SaveOutcome::kFailed},
      {"one cut short, just made", std::string("Tamberlyx-save 42 process"), {}, SaveOutcome::kFailed},
      {"one cut short, 11 seconds old", std::string("Tamberlyx-save 42 process"), seconds(11), SaveOutcome::kSaved},
      {"an empty one, just made", std::string(), {}, SaveOutcome::kFailed},
      {"an empty one, 11 seconds old", std::string(), seconds(11), SaveOutcome::kSaved},
      {"one never written whole, stamped an hour ahead", std::string("?"), -minutes(60), SaveOutcome::kFailed},
      {"a folder of that name", std::nullopt, {}, SaveOutcome::kFailed, Kind::kFolder},
      {"a link to nowhere of that name", std::nullopt, {}, SaveOutcome::kFailed, Kind::kDanglingLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LayOut(true);
    const std::string lock_file = std::string("SAVE2/") + kLockFileName;
    if (c.lock_file) {
      WriteBytes(lock_file, *c.lock_file);
      // Set after the write, which would otherwise stamp the file with the present. An age of -60
      // minutes puts the stamp an hour ahead.
      std::filesystem::last_write_time(lock_file, std::filesystem::file_time_type::clock::now() - c.age);
    }
    if (c.kind == Kind::kFolder) std::filesystem::create_directory(lock_file);
    if (c.kind == Kind::kDanglingLink) std::filesystem::create_symlink("nowhere", lock_file);
    testing::FaultyStorage files;
    files.refuse_locks = true;
    EXPECT_EQ(Save(files), c.outcome);
    if (c.outcome == SaveOutcome::kSaved) {
      EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
      EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
      continue;
    }
    EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
    if (c.kind == Kind::kFile) {
      // A lock file that holds the save off must keep its bytes, since it may belong to a save
      // still running.
      EXPECT_EQ(ReadBytes(lock_file), c.lock_file);
    } else if (c.kind == Kind::kFolder) {
      EXPECT_TRUE(std::filesystem::is_directory(lock_file));
    } else {
      EXPECT_TRUE(std::filesystem::is_symlink(lock_file));
    }
    // Every refusal names the lock file, so that the player can act on it.
    bool named = false;
    for (const std::string& line : SaveNoticeLines(result_)) named |= line.find(kLockFileName) != std::string::npos;
    EXPECT_TRUE(named);
    std::filesystem::remove_all(lock_file);
  }
}

// The game writes its own save in place (as it does: the same file opened
// again and written over) right before the call `at`.
class GameWriteTest : public SaveFileTest {
 protected:
  void WriteAsTheGame() {
    // Opening with in and out neither creates nor truncates the file, so the bytes go into
    // whichever file has the name at that moment. The stream closes on return, so they have
    // reached the file before the save's next call.
    std::fstream game("SAVE2/PLAYER.DAT", std::ios::binary | std::ios::in | std::ios::out);
    game.write(older_.data(), static_cast<std::streamsize>(older_.size()));
  }
};

TEST_F(GameWriteTest, TheGamesSaveIsNeverLostWhereTheDiskCanExchange) {
  WriteBytes("one", "1");
  WriteBytes("two", "2");
  if (PosixFileSystem().Exchange("one", "two") != 0) GTEST_SKIP() << "this build or disk swaps no names";
  for (bool links : {true, false}) {
    LayOut(true);
    testing::FaultyStorage counting;
    counting.refuse_links = !links;
    ASSERT_EQ(Save(counting), SaveOutcome::kSaved);
    // The extra round past the last call stands for a game that writes after the save has ended;
    // no call triggers it, so the write is made by hand below.
    for (int at = 1; at <= counting.calls + 1; ++at) {
      SCOPED_TRACE(std::string(links ? "links" : "no links") + ", the game writes before " +
                   (at <= counting.calls ? counting.log[at - 1] : "the end"));
      LayOut(true);
      testing::FaultyStorage files;
      files.refuse_links = !links;
      files.before_call = [&](const std::string&) {
        // The count already includes the call about to be made, so an at of 1 writes before the
        // first.
        if (files.calls == at) WriteAsTheGame();
      };
      const SaveOutcome outcome = Save(files);
      if (at > counting.calls) WriteAsTheGame();
      EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), older_);
      // Both kSaved and kChangedOnDisk are right, depending on whether the write came too late for
      // the save to see.
      EXPECT_NE(outcome, SaveOutcome::kFailed);
    }
  }
}

TEST_F(GameWriteTest, WithoutAnExchangeTheGamesSaveIsNeverLost) {
  // The former file is held open across the rename and read again: a write
  // before the rename puts the game's bytes back as PLAYER.DAT and the save
  // says so; one after it goes to the new PLAYER.DAT, as a save after ours.
  for (bool links : {true, false}) {
    LayOut(true);
    testing::FaultyStorage counting;
    counting.refuse_links = !links;
    counting.refuse_exchange = true;
    ASSERT_EQ(Save(counting), SaveOutcome::kSaved);
    int rename = 0;
    for (int at = 1; at <= counting.calls; ++at) {
      // The space after rename leaves out rename-noreplace, and the target leaves out renames onto
      // other names. The loop keeps the last match.
      if (counting.log[at - 1].starts_with("rename ") && counting.log[at - 1].ends_with(" SAVE2/PLAYER.DAT"))
        rename = at;
    }
    ASSERT_NE(rename, 0);
    for (int at = 1; at <= counting.calls; ++at) {
      SCOPED_TRACE(std::string(links ? "links" : "no links") + ", the game writes before " + counting.log[at - 1]);
      LayOut(true);
      testing::FaultyStorage files;
      files.refuse_links = !links;
      files.refuse_exchange = true;
      files.before_call = [&](const std::string&) {
        if (files.calls == at) WriteAsTheGame();
      };
      const SaveOutcome outcome = Save(files);
      EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), older_);
      // If the rename is call 20, writes before calls 1 to 20 must be reported. From 21 on the
      // game writes to the new file, and only its bytes are checked.
      if (at <= rename) {
        EXPECT_EQ(outcome, SaveOutcome::kChangedOnDisk);
        EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), older_);  // the older backup, as it was
      }
    }
  }
}

TEST_F(GameWriteTest, APlayerFileGoneRightBeforeTheRenameIsAChange) {
  LayOut(true);
  testing::FaultyStorage files;
  files.refuse_exchange = true;
  int opens = 0;
  files.before_call = [&](const std::string& call) {
    // The third: the save's first read, its last check, then the file held across the rename.
    if (call == "open SAVE2/PLAYER.DAT" && ++opens == 3) std::filesystem::remove("SAVE2/PLAYER.DAT");
  };
  // A player.dat that vanishes counts as changed, not as a failed step, and the new image is not
  // put in its place.
  EXPECT_EQ(Save(files), SaveOutcome::kChangedOnDisk);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), std::nullopt);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), older_);
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.OLD");
}

}  // namespace
}  // namespace tamberlyx
