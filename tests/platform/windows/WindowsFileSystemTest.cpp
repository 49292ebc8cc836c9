/*
 * Runs the save procedure and the Windows file system against a real disk, with names relative to
 * a TempFolder. The save tests lay out a player file, mostly with an older backup, call Save and
 * compare bytes, attributes and the exact folder listing, so a leftover file fails them too. The
 * plain file system tests call it directly and expect failures as negative errno values. The last
 * test needs no disk: it checks when the program waits for a key before its console closes.
 */
#include "platform/windows/WindowsFileSystem.h"

#include <windows.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/windows/WindowsMachine.h"
#include "platform/windows/WindowsStart.h"
#include "storage/NameLookup.h"
#include "storage/SaveProcedure.h"
#include "storage/WholeFile.h"
#include "support/SampleGame.h"
#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

using testing::Listing;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

namespace fs = std::filesystem;

bool ReadOnly(const fs::path& path) {
  // INVALID_FILE_ATTRIBUTES has all bits set, the read-only bit among them, so without the first
  // test a missing file would count as read-only.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// SetFileAttributesW replaces the whole set, so the bit is added to the attributes the file
// already has. The file must exist.
void MakeReadOnly(const fs::path& path) {
  SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_READONLY);
}

// The names in `folder` as UTF-8, sorted, joined with blanks.
std::string Utf8Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // string() would convert to the active code page, which may have no character for a name such
    // as the ones below; u8string() keeps them, and its char8_t units are copied one by one into
    // chars.
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

// On Windows a path built from plain chars is read in the active code page; going through u8string
// makes it UTF-8.
fs::path Utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// A former player.dat, an older backup and the image a save should write.
class WindowsSaveTest : public ::testing::Test {
 protected:
  // image_ is former_ with byte 31 changed. XOR with a value other than zero always changes the
  // byte, so the two can't be equal and a test can tell which one is on the disk.
  WindowsSaveTest() {
    former_ = testing::PlayerImage(400, 90, 90, testing::kSampleValues);
    older_ = testing::PlayerImage(400, 90, 90, {});
    image_ = former_;
    image_[31] = static_cast<char>(image_[31] ^ 0x55);
  }

  // Passes former_ and image_ as they stand at the call, so a test that saves twice must move both
  // on in between.
  SaveOutcome Save(const ByteString& folder) {
    return ReplacePlayerFile(files_, machine_, DosPath(folder), former_, image_).outcome;
  }

  // Declared first, so the folder is there before the other members are built and goes after them.
  TempFolder folder_;
  WindowsFileSystem files_;
  WindowsMachine machine_;
  std::string former_, older_, image_;
};

TEST_F(WindowsSaveTest, FirstSaveOfAPositionInUpperCaseNames) {
  fs::create_directory("SAVE1");
  WriteBytes("SAVE1/DESC", "Mira at the gate");
  EXPECT_EQ(ReplacePlayerFile(files_, machine_, DosPath("save1"), "", image_).outcome, SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("SAVE1/PLAYER.DAT"), image_);
  // There was no player file to keep, so no backup appears beside the new one.
  EXPECT_EQ(Listing("SAVE1"), "DESC PLAYER.DAT");
}

TEST_F(WindowsSaveTest, SecondSaveKeepsTheFormerFileAsTheBackup) {
  WriteBytes("save2/player.dat", former_);
  WriteBytes("save2/player.old", older_);
  EXPECT_EQ(Save("save2"), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("save2/player.dat"), image_);
  EXPECT_EQ(ReadBytes("save2/player.old"), former_);
  EXPECT_EQ(Listing("save2"), "player.dat player.old");

  // Once more: the first save's image becomes the backup, a file of its own.
  const std::string second = image_;
  // former_ must now be what the first save left on the disk. Changing byte 32 as well makes the
  // second image differ from both earlier ones.
  former_ = image_;
  image_[32] = static_cast<char>(image_[32] ^ 0x0F);
  EXPECT_EQ(Save("save2"), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("save2/player.dat"), image_);
  EXPECT_EQ(ReadBytes("save2/player.old"), second);
}

TEST_F(WindowsSaveTest, UpperCaseFoldersAreFoundAndTheBackupTakesTheirCase) {
  WriteBytes("SAVE3/PLAYER.DAT", former_);
  WriteBytes("SAVE3/player.old", older_);
  // The path is asked for in lower case with a backslash and comes back as the disk spells it,
  // with '/'.
  EXPECT_EQ(ResolvePath(files_, DosPath("save3\\player.dat"), EntryKind::kFile), "SAVE3/PLAYER.DAT");
  EXPECT_EQ(ReadWholeFile(files_, DosPath("save3\\player.dat")), former_);
  EXPECT_EQ(Save("save3"), SaveOutcome::kSaved);
  // The older backup is replaced in one step, so it keeps the spelling it had.
  const std::string listing = Listing("SAVE3");
  EXPECT_TRUE(listing == "PLAYER.DAT PLAYER.OLD" || listing == "PLAYER.DAT player.old") << listing;
  // Windows ignores case when it opens a file, so this reads the backup under either spelling.
  EXPECT_EQ(ReadBytes("SAVE3/PLAYER.OLD"), former_);
}

TEST_F(WindowsSaveTest, AReadOnlyPlayerFileIsReplacedAndStaysReadOnly) {
  WriteBytes("SAVE2/PLAYER.DAT", former_);
  WriteBytes("SAVE2/PLAYER.OLD", older_);
  // Windows refuses to delete a read-only file or to rename another onto it, so the save has to
  // deal with the attribute on the player file and on the backup.
  MakeReadOnly("SAVE2/PLAYER.DAT");
  MakeReadOnly("SAVE2/PLAYER.OLD");
  EXPECT_EQ(files_.ModeOf("SAVE2/PLAYER.DAT"), 0444);
  EXPECT_EQ(Save("save2"), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), image_);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), former_);
  // PLAYER.DAT now holds new bytes, so its attribute must have been carried over from the file it
  // replaced.
  EXPECT_TRUE(ReadOnly("SAVE2/PLAYER.DAT"));
  EXPECT_TRUE(ReadOnly("SAVE2/PLAYER.OLD"));
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT PLAYER.OLD");
}

TEST_F(WindowsSaveTest, APlayerFileTheGameHoldsOpenIsNotReplaced) {
  WriteBytes("SAVE2/PLAYER.DAT", former_);
  // A program that opens the file without letting others delete it, as a
  // running game may, keeps Windows from replacing it.
  const HANDLE held =
      CreateFileW(L"SAVE2\\PLAYER.DAT", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The save sees it held before it changes anything.
  EXPECT_EQ(Save("save2"), SaveOutcome::kInUse);
  CloseHandle(held);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.DAT"), former_);
  // A refused save leaves no backup and no half-written file.
  EXPECT_EQ(Listing("SAVE2"), "PLAYER.DAT");
  // Nothing but the handle has changed since the refusal, so the handle alone was the reason for
  // it.
  EXPECT_EQ(Save("save2"), SaveOutcome::kSaved);
}

TEST_F(WindowsSaveTest, TheLockIsAFileNoOtherHandleMayOpenAndGoesWithItsHandle) {
  fs::create_directory("SAVE2");
  const int held = files_.LockFolder("SAVE2");
  ASSERT_GE(held, 0);
  WindowsFileSystem other;
  // The second attempt comes from the same process, so the lock must work between handles and not
  // just between processes.
  EXPECT_EQ(other.LockFolder("SAVE2"), -EAGAIN);
  EXPECT_EQ(files_.Close(held), 0);
  // The lock file vanished with its handle; nobody had to remove it.
  EXPECT_EQ(Listing("SAVE2"), "");
  const int again = other.LockFolder("SAVE2");
  EXPECT_GE(again, 0);
  EXPECT_EQ(other.Close(again), 0);
}

TEST_F(WindowsSaveTest, FoldersWithBlanksAndNonAsciiNamesAndLongPaths) {
  // A path well past Windows' old limit of 260 characters.
  std::string deep = "Ultima Underworld \xc3\xa9\xe2\x98\xba";
  // Ten names of 35 bytes and two of 36, slash included, after a first name of 23 bytes make 445
  // in all. Each single name stays far below the 255 characters Windows allows for one.
  for (int i = 0; i < 12; ++i) deep += "/a folder with a rather long name " + std::to_string(i);
  ASSERT_GT(deep.size(), 300u);
  fs::create_directories(Utf8Path(deep + "/SAVE4"));
  WriteBytes(Utf8Path(deep + "/SAVE4/PLAYER.DAT"), former_);
  EXPECT_EQ(Save(deep + "/save4"), SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes(Utf8Path(deep + "/SAVE4/PLAYER.DAT")), image_);
  EXPECT_EQ(ReadBytes(Utf8Path(deep + "/SAVE4/PLAYER.OLD")), former_);
  // This path mixes '/' and backslashes, and its last two names are in the wrong case.
  EXPECT_EQ(ReadWholeFile(files_, DosPath(deep + "\\save4\\player.dat")), image_);
}

TEST(WindowsFileSystemTest, ListsNamesAsTheDiskSpellsThemWithTheirKind) {
  TempFolder folder;
  WindowsFileSystem files;
  fs::create_directory(Utf8Path("Sp\xc3\xa9l \xe2\x98\xba"));
  WriteBytes("PLAYER.DAT", "x");
  const FolderEntries entries = files.ListFolder("");
  ASSERT_TRUE(entries);
  // Two entries only: "." and "..", which Windows reports in a folder, must not be among them.
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ(FindEntry(*entries, "player.dat", EntryKind::kFile), "PLAYER.DAT");
  EXPECT_EQ(FindEntry(*entries, "sp\xc3\xa9l \xe2\x98\xba", EntryKind::kFolder), "Sp\xc3\xa9l \xe2\x98\xba");
  EXPECT_EQ(FindEntry(*entries, "player.dat", EntryKind::kFolder), std::nullopt);
  // A folder that can't be listed gives a null pointer, which is different from a list without
  // entries.
  EXPECT_EQ(files.ListFolder("missing"), nullptr);
  EXPECT_EQ(Utf8Listing("."), "PLAYER.DAT Sp\xc3\xa9l \xe2\x98\xba");
}

TEST(WindowsFileSystemTest, EntersAFolderOfAnyNameAndNamesItAsWindowsSpellsIt) {
  TempFolder folder;
  WindowsFileSystem files;
  const std::string name = "Sp\xc3\xa9l \xe2\x98\xba";
  fs::create_directories(Utf8Path(name + "/SAVE1"));
  const std::string top = files.CurrentFolder();
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(files.EnterFolder(name + "/"), 0);
  // The slash given at the end of the name doesn't show up in the current folder.
  EXPECT_EQ(files.CurrentFolder(), top + "\\" + name);
  // An empty name now means the folder just entered, so its SAVE1 is listed.
  const FolderEntries entries = files.ListFolder("");
  ASSERT_TRUE(entries);
  EXPECT_EQ(FindEntry(*entries, "save1", EntryKind::kFolder), "SAVE1");
  EXPECT_EQ(files.EnterFolder(".."), 0);
  EXPECT_EQ(files.CurrentFolder(), top);
}

TEST(WindowsFileSystemTest, FailuresGiveThePosixErrors) {
  TempFolder folder;
  WindowsFileSystem files;
  fs::create_directory("SAVE1");
  WriteBytes("SAVE1/PLAYER.DAT", "former");
  WriteBytes("SAVE1/OTHER", "other");
  std::vector<FolderEntry> listing;
  // The calls run in order while this table is built, before the first check. Windows has separate
  // errors for a missing file and a missing folder on the way to it; both must become ENOENT. It
  // also answers the opening of a folder as a file with "access denied", which must become EISDIR.
  const struct {
    const char* label;
    int result;
    int expected;
  } cases[] = {
      {"reading a folder", files.OpenForReading("SAVE1"), -EISDIR},
      {"reading a missing file", files.OpenForReading("SAVE1/MISSING"), -ENOENT},
      {"reading in a missing folder", files.OpenForReading("SAVE9/PLAYER.DAT"), -ENOENT},
      {"creating an existing name", files.CreateNew("SAVE1/PLAYER.DAT"), -EEXIST},
      {"no-replace rename onto a file", files.RenameNoReplace("SAVE1/OTHER", "SAVE1/PLAYER.DAT"), -EEXIST},
      {"linking onto a file", files.Link("SAVE1/OTHER", "SAVE1/PLAYER.DAT"), -EEXIST},
      {"removing a missing file", files.Remove("SAVE1/MISSING"), -ENOENT},
      {"the mode of a missing file", files.ModeOf("SAVE1/MISSING"), -ENOENT},
      {"listing a missing folder", files.ReadFolder("SAVE9", listing), -ENOENT},
      {"entering a missing folder", files.EnterFolder("SAVE9"), -ENOENT},
      {"entering a file", files.EnterFolder("SAVE1/PLAYER.DAT"), -ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.result, c.expected);
  }
  // The refused rename and link must have left both files as they were.
  EXPECT_EQ(ReadBytes("SAVE1/PLAYER.DAT"), "former");
  EXPECT_EQ(ReadBytes("SAVE1/OTHER"), "other");
}

TEST(WindowsFileSystemTest, ANewFileIsWrittenSyncedAndReadBack) {
  TempFolder folder;
  WindowsFileSystem files;
  const int handle = files.CreateNew("fresh");
  ASSERT_GE(handle, 0);
  // The file becomes read-only while it is open; the handle keeps the write access it was opened
  // with, so the write below still works.
  EXPECT_EQ(files.SetMode(handle, 0444), 0);
  // The bytes are ones that text mode would alter: 0x1A can end a text file and line ends get
  // converted. The length is passed because the zero byte would end a C string.
  EXPECT_EQ(files.Write(handle, "abc\0\x1a\r\n", 7), 7);
  EXPECT_EQ(files.Sync(handle), 0);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(files.Close(handle), -EBADF);
  EXPECT_TRUE(ReadOnly("fresh"));
  EXPECT_EQ(ReadBytes("fresh"), std::string("abc\0\x1a\r\n", 7));
  EXPECT_EQ(files.Link("fresh", "second"), 0);
  EXPECT_EQ(files.Remove("fresh"), 0);
  EXPECT_EQ(ReadBytes("second"), std::string("abc\0\x1a\r\n", 7));
  // Both names belong to one file with one set of attributes, so removing the read-only "fresh"
  // must not leave "second" writable.
  EXPECT_TRUE(ReadOnly("second"));
  EXPECT_EQ(files.SyncFolder(""), 0);
}

TEST(WindowsStartTest, WaitsForAKeyOnlyOnAConsoleOfItsOwnThatStaysOpen) {
  const struct {
    const char* label;
    // The number of processes on the console: 1 is this program alone, 2 means a shell is there
    // too and keeps the window open, 0 is no console.
    unsigned long processes;
    int stop_signal;
    bool waits;
  } cases[] = {
      {"started from Explorer, ended as it chose", 1, 0, true},
      {"started from Explorer, ended by Ctrl+C", 1, SIGINT, true},
      {"started from Explorer, ended by Ctrl+Break", 1, SIGBREAK, true},
      {"started from Explorer, its window closed", 1, SIGTERM, false},
      {"started from cmd", 2, 0, false},
      {"started from cmd, ended by Ctrl+C", 2, SIGINT, false},
      {"no console at all", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both conditions count: only a lone process waits, and even that one doesn't when its window
    // is being closed.
    EXPECT_EQ(WaitsBeforeClosing(c.processes, c.stop_signal), c.waits);
  }
}

}  // namespace
}  // namespace tamberlyx
