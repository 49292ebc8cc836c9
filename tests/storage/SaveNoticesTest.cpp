/*
 * Tests the text shown after a save. A table pairs results with the exact lines expected, a sweep
 * over steps and error numbers checks that each line fits the screen in plain characters, and one
 * save onto a full in-memory disk checks where the lines land below the unanswered question and
 * that the former file survives.
 */
#include "storage/SaveFileImage.h"
#include "storage/SaveNotices.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/SampleGame.h"
#include "support/SaveNoticeRows.h"
#include "support/ScriptedHost.h"
#include "support/TestMachine.h"

namespace tamberlyx {
namespace {

using testing::Failure;
using testing::kAsItWas;
using testing::kFailure;

TEST(SaveNoticeLines, EachOutcomeSaysWhatIsOnDiskAndWhy) {
  for (const testing::NoticeRow& row : testing::NoticeRows()) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(SaveNoticeLines(row.result), row.lines);
  }
}

TEST(SaveNoticeLines, EveryLineFitsTheScreen) {
  for (int step = static_cast<int>(SaveStep::kNone); step <= static_cast<int>(SaveStep::kSyncFolder); ++step) {
    // The range runs past the errno values Linux defines, so the wording for unknown numbers is
    // measured too.
    for (int error = 1; error < 140; ++error) {
      for (const std::string& line : SaveNoticeLines(Failure(static_cast<SaveStep>(step), error, true))) {
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), 79u);
        // A byte of 0x80 or more fails whether char is signed or not: as a negative value it
        // misses the lower bound, otherwise the upper one.
        for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
      }
    }
  }
}

TEST(SaveFileImage, AFailedSaveShowsItsLinesBelowTheQuestion) {
  testing::MemoryStorage disk;
  disk.AddFolder("SAVE2");
  const std::string former = testing::PlayerImage(400, 90, 90, testing::kSampleValues);
  disk.AddFile("SAVE2/PLAYER.DAT", former);
  disk.capacity = 500;  // room for the one file there is
  EditorState state = testing::EditedPositionTwo(former);
  testing::ScriptedConsole s;
  s.console.PrintText("Do you wish to save your new attribute settings [Y/N]? ");
  // This key is for the notice's pause, not an answer to the question.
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
