#include "storage/WholeFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "storage/PosixFileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

using testing::Listing;
using testing::TempFolder;
using testing::WriteBytes;

TEST(WholeFileTest, ReadsEveryByteOfTheFile) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"one byte", "x"},
      {"ends with Ctrl-Z", "text\x1a"},
      {"ends with CR LF", "line\r\n"},
      {"holds NUL bytes", std::string("a\0b\0", 4)},
      {"the largest", std::string(kByteStringLimit, '\xff')},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    TempFolder folder;
    WriteBytes("save1/player.dat", bytes);
    EditorState state;
    state.IoErrorFlag = 1;
    PosixFileSystem files;
    ReadWholeFile(state, files, "save1\\player.dat");
    EXPECT_EQ(state.ReadBuffer, bytes);
    EXPECT_EQ(state.IoErrorFlag, 0);
  }
}

TEST(WholeFileTest, EveryFailureLeavesTheBufferEmptyAndCreatesNothing) {
  struct Case {
    const char* label;
    void (*lay_out)();
  };
  const std::vector<Case> cases = {
      {"folder missing", [] {}},
      {"file missing", [] { std::filesystem::create_directory("save1"); }},
      {"folder at the path", [] { std::filesystem::create_directories("save1/player.dat"); }},
      {"empty file", [] { WriteBytes("save1/player.dat", ""); }},
      {"too long", [] { WriteBytes("save1/player.dat", std::string(kByteStringLimit + 1, 'x')); }},
      {"a FIFO", [] {
         std::filesystem::create_directory("save1");
         mkfifo("save1/player.dat", 0600);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    c.lay_out();
    const std::string before = Listing(".") + "|" + (std::filesystem::exists("save1") ? Listing("save1") : "");
    EditorState state;
    state.ReadBuffer = "stale";
    testing::FaultyFileSystem files;
    for (int attempt = 0; attempt < 2; ++attempt) {
      ReadWholeFile(state, files, "save1\\player.dat");
      EXPECT_EQ(state.ReadBuffer, "");
      EXPECT_EQ(state.IoErrorFlag, 0);
    }
    EXPECT_TRUE(files.open_handles.empty());
    EXPECT_EQ(Listing(".") + "|" + (std::filesystem::exists("save1") ? Listing("save1") : ""), before);
  }
}

TEST(WholeFileTest, FindsNamesWhateverTheirCase) {
  TempFolder folder;
  WriteBytes("SAVE1/PLAYER.DAT", "upper");
  WriteBytes("SAVE1/Player.dat", "mixed");
  WriteBytes("Save2/player.dat", "lower");
  WriteBytes("Save2/PLAYER.DAT", "upper");
  EditorState state;
  PosixFileSystem files;
  // No exact spelling: the first match in byte order ("PLAYER.DAT" < "Player.dat").
  ReadWholeFile(state, files, "save1\\player.dat");
  EXPECT_EQ(state.ReadBuffer, "upper");
  // The exact spelling wins.
  ReadWholeFile(state, files, "save2\\player.dat");
  EXPECT_EQ(state.ReadBuffer, "lower");
}

TEST(WholeFileTest, AFailureAtAnyStepGivesAnEmptyBufferAndClosesTheFile) {
  TempFolder folder;
  const std::string bytes(10000, 'z');  // three reads and the one that finds the end
  WriteBytes("save1/player.dat", bytes);
  testing::FaultyFileSystem counting;
  EditorState state;
  ReadWholeFile(state, counting, "save1\\player.dat");
  ASSERT_EQ(state.ReadBuffer, bytes);
  const int steps = counting.calls;
  ASSERT_EQ(steps, 6);  // open, 4 reads, close
  for (int fail_at = 1; fail_at <= steps; ++fail_at) {
    SCOPED_TRACE(fail_at);
    testing::FaultyFileSystem files;
    files.fail_at = fail_at;
    ReadWholeFile(state, files, "save1\\player.dat");
    // A failing close comes after every byte has been read.
    EXPECT_EQ(state.ReadBuffer, fail_at == steps ? bytes : "");
    EXPECT_EQ(state.IoErrorFlag, 0);
    EXPECT_TRUE(files.open_handles.empty());
  }
}

}  // namespace
}  // namespace tamberlyx
