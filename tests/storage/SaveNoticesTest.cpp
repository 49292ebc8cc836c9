#include "storage/SaveNotices.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/MemoryFileSystem.h"
#include "support/SampleGame.h"
#include "support/ScriptedHost.h"

namespace tamberlyx {
namespace {

constexpr const char* kFailure = "An error occurred during the save.  Files may have been corrupted.";
constexpr const char* kAsItWas = "PLAYER.DAT is as it was; nothing was saved.";

SaveResult Failure(SaveStep step, int error, bool removed = false, bool made = false) {
  SaveResult result;
  result.outcome = SaveOutcome::kFailed;
  result.step = step;
  result.error = error;
  result.backup_removed = removed;
  result.backup_made = made;
  return result;
}

// The outcome table of the guide and the manual page, row by row.
TEST(SaveNoticeLines, EachOutcomeSaysWhatIsOnDiskAndWhy) {
  SaveResult changed;
  changed.outcome = SaveOutcome::kChangedOnDisk;
  struct Row {
    const char* label;
    SaveResult result;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"saved", SaveResult{}, {}},
      {"changed on disk", changed,
       {"PLAYER.DAT has changed since it was loaded.  Nothing was saved.",
        "Quit the game (and DOSBox), then open the position again."}},
      {"another save running", Failure(SaveStep::kLock, EAGAIN),
       {kFailure, kAsItWas, "Cause: another save of this position did not end."}},
      {"folder not writable", Failure(SaveStep::kWriteNew, EACCES),
       {kFailure, kAsItWas, "Cause: writing the new file: Permission denied."}},
      {"disk full", Failure(SaveStep::kWriteNew, ENOSPC),
       {kFailure, kAsItWas, "Cause: writing the new file: No space left on device."}},
      {"disk read-only", Failure(SaveStep::kWriteNew, EROFS),
       {kFailure, kAsItWas, "Cause: writing the new file: Read-only file system."}},
      {"player.dat unreadable", Failure(SaveStep::kReadFormer, EIO),
       {kFailure, kAsItWas, "Cause: reading PLAYER.DAT: Input/output error."}},
      {"older backup deleted, no new one", Failure(SaveStep::kMakeBackup, ENOSPC, true),
       {kFailure, "PLAYER.DAT is as it was; the older PLAYER.OLD is deleted.",
        "Cause: making PLAYER.OLD: No space left on device."}},
      {"backup made, rewrite failed", Failure(SaveStep::kWriteNew, ENOSPC, true, true),
       {kFailure, "PLAYER.DAT is as it was, and PLAYER.OLD is a copy of it.",
        "Cause: writing the new file: No space left on device."}},
      {"rename refused", Failure(SaveStep::kReplace, EPERM, true, true),
       {kFailure, "PLAYER.DAT is as it was, and PLAYER.OLD is a copy of it.",
        "Cause: replacing PLAYER.DAT: Operation not permitted."}},
      {"folder not confirmed", Failure(SaveStep::kSyncFolder, EIO, true, true),
       {kFailure, "PLAYER.DAT is the new file, but the disk did not confirm it.",
        "Cause: forcing the folder to the disk: Input/output error."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(SaveNoticeLines(row.result), row.lines);
  }
}

TEST(SaveNoticeLines, EveryLineFitsTheScreen) {
  for (int step = static_cast<int>(SaveStep::kNone); step <= static_cast<int>(SaveStep::kSyncFolder); ++step) {
    for (int error = 1; error < 140; ++error) {
      for (const std::string& line : SaveNoticeLines(Failure(static_cast<SaveStep>(step), error, true))) {
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), 79u);
        for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
      }
    }
  }
}

TEST(SaveFileImage, AFailedSaveShowsItsLinesBelowTheQuestion) {
  testing::MemoryFileSystem disk;
  disk.AddFolder("SAVE2");
  const std::string former = testing::PlayerImage(400, 90, 90, testing::kSampleValues);
  disk.AddFile("SAVE2/PLAYER.DAT", former);
  disk.capacity = 500;  // room for the one file there is
  EditorState state;
  state.CurrentPosition = 2;
  state.LoadedImage = former;
  state.FileImage = former;
  state.FileImage[31] = 'x';
  testing::ScriptedConsole s;
  s.console.PrintText("Do you wish to save your new attribute settings [Y/N]? ");
  s.host.Type("k");
  EXPECT_EQ(SaveFileImage(state, s.console, disk).outcome, SaveOutcome::kFailed);
  ASSERT_EQ(s.host.frames.size(), 1u);
  const testing::Frame& shown = s.host.frames[0];
  EXPECT_EQ(shown.Line(1), "Do you wish to save your new attribute settings [Y/N]?");
  EXPECT_EQ(shown.Line(2), kFailure);
  EXPECT_EQ(shown.Line(3), kAsItWas);
  EXPECT_EQ(shown.Line(4), "Cause: writing the new file: No space left on device.");
  EXPECT_EQ(shown.Line(5), "Press a Key to Continue...");
  EXPECT_EQ(shown.beeps, 2);
  EXPECT_EQ(disk.Find("SAVE2/PLAYER.DAT", false)->bytes, former);
}

}  // namespace
}  // namespace tamberlyx
