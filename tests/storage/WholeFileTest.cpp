/*
 * Checks on the real disk that reading a whole file by its DOS path gives either its exact bytes
 * or an empty string, whatever went wrong. Plain results go through PosixFileSystem;
 * FaultyFileSystem steps in where a test must count calls, make one fail or see which handles stay
 * open. Files are laid out by relative path, so each test makes its TempFolder first.
 */
#include "storage/WholeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/PosixFileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

using testing::Listing;
using testing::TempFolder;
using testing::WriteBytes;

TEST(WholeFileTest, ReadsEveryByteOfTheFile) {
  // The NUL case passes its length, 4, because a string built from the literal alone would end at
  // the first NUL and hold just "a". 32767 bytes is the longest file accepted: the next test
  // expects nothing from 32768.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"one byte", "x"},
      {"ends with Ctrl-Z", "text\x1a"},
      {"ends with CR LF", "line\r\n"},
      {"holds NUL bytes", std::string("a\0b\0", 4)},
      {"the largest", std::string(32767, '\xff')},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    TempFolder folder;
    WriteBytes("save1/player.dat", bytes);
    PosixFileSystem files;
    EXPECT_EQ(ReadWholeFile(files, DosPath("save1\\player.dat")), bytes);
  }
}

TEST(WholeFileTest, EveryFailureGivesNothingAndCreatesNothing) {
  struct Case {
    const char* label;
    void (*lay_out)();
  };
  // An empty file belongs here because its result, "", is the same as a failure's.
  const std::vector<Case> cases = {
      {"folder missing", [] {}},
      {"file missing", [] { std::filesystem::create_directory("save1"); }},
      {"folder at the path", [] { std::filesystem::create_directories("save1/player.dat"); }},
      {"empty file", [] { WriteBytes("save1/player.dat", ""); }},
      {"too long", [] { WriteBytes("save1/player.dat", std::string(32768, 'x')); }},
      {"a FIFO",
       [] {
         std::filesystem::create_directory("save1");
         // Opening a FIFO for reading normally waits for a writer, and none comes here, so a
         // reader that waited would hang the test.
         mkfifo("save1/player.dat", 0600);
       }},
      {"a link that leads nowhere",
       [] {
         std::filesystem::create_directory("save1");
         symlink("missing", "save1/player.dat");
       }},
      {"a file where the folder should be", [] { WriteBytes("save1", "not a folder"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    c.lay_out();
    const std::string before = Listing(".") + "|" + (std::filesystem::is_directory("save1") ? Listing("save1") : "");
    testing::FaultyFileSystem files;
    // The second attempt shows that a failed read leaves nothing behind that changes the next one.
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(ReadWholeFile(files, DosPath("save1\\player.dat")), "");
    EXPECT_TRUE(files.open_handles.empty());
    EXPECT_EQ(Listing(".") + "|" + (std::filesystem::is_directory("save1") ? Listing("save1") : ""), before);
  }
}

TEST(WholeFileTest, FindsNamesWhateverTheirCaseTakingEntriesOfTheKindThePathNeeds) {
  TempFolder folder;
  // These two names are separate files only on a disk that tells case apart.
  WriteBytes("SAVE1/PLAYER.DAT", "upper");
  WriteBytes("SAVE1/Player.dat", "mixed");
  WriteBytes("Save2/player.dat", "lower");
  WriteBytes("Save2/PLAYER.DAT", "upper");
  WriteBytes("save3", "a file beside the folder");
  WriteBytes("SAVE3/PLAYER.DAT", "in the folder");
  std::filesystem::create_directories("SAVE4/player.dat");
  WriteBytes("SAVE4/PLAYER.DAT", "the file, not the folder");
  WriteBytes("elsewhere.dat", "through a link");
  std::filesystem::create_directories("save5");
  // A link's target is taken from the link's own folder, hence the "../".
  symlink("../elsewhere.dat", "save5/player.dat");
  PosixFileSystem files;
  // No exact spelling: the first match in byte order ("PLAYER.DAT" < "Player.dat").
  EXPECT_EQ(ReadWholeFile(files, DosPath("save1\\player.dat")), "upper");
  // The exact spelling wins.
  EXPECT_EQ(ReadWholeFile(files, DosPath("save2\\player.dat")), "lower");
  // The exact spelling save3 is a file, so the folder SAVE3 is taken instead.
  EXPECT_EQ(ReadWholeFile(files, DosPath("save3\\player.dat")), "in the folder");
  EXPECT_EQ(ReadWholeFile(files, DosPath("save4\\player.dat")), "the file, not the folder");
  EXPECT_EQ(ReadWholeFile(files, DosPath("save5\\player.dat")), "through a link");
}

TEST(WholeFileTest, AFailureAtAnyStepGivesNothingAndClosesTheFile) {
  TempFolder folder;
  const std::string bytes(10000, 'z');  // three reads and the one that finds the end
  WriteBytes("save1/player.dat", bytes);
  testing::FaultyFileSystem counting;
  ASSERT_EQ(ReadWholeFile(counting, DosPath("save1\\player.dat")), bytes);
  const int steps = counting.calls;
  ASSERT_EQ(steps, 8);  // two listings, open, 4 reads, close
  // Calls 1 and 2 list, 3 opens, 4 to 7 read and 8 closes. At 7 all 10000 bytes are already in,
  // yet the result must still be empty, since the end was never confirmed.
  for (int fail_at = 1; fail_at <= steps; ++fail_at) {
    SCOPED_TRACE(counting.log[fail_at - 1]);
    testing::FaultyFileSystem files;
    files.fail_at = fail_at;
    // A failing close comes after every byte has been read.
    EXPECT_EQ(ReadWholeFile(files, DosPath("save1\\player.dat")), fail_at == steps ? bytes : "");
    EXPECT_TRUE(files.open_handles.empty());
  }
}

}  // namespace
}  // namespace tamberlyx
