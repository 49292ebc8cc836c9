// The lines said after the farewell about the positions saved in the run.
#include "main/SaveSummary.h"

#include <gtest/gtest.h>

#include "support/MemoryFileSystem.h"

namespace tamberlyx {
namespace {

using Values = std::array<std::int16_t, kAttributeCount>;

// Gives each attribute its own start, 10 plus its index, then lays the changes over it: With({{22,
// 5}}) leaves index 0 at 10 and puts 5 where 32 stood. Indexes are not checked, so they must stay
// below kAttributeCount.
Values With(std::initializer_list<std::pair<int, int>> changes) {
  Values values{};
  for (int i = 0; i < kAttributeCount; ++i) values[i] = static_cast<std::int16_t>(10 + i);
  for (const auto& [index, value] : changes) values[index] = static_cast<std::int16_t>(value);
  return values;
}

struct Save {
  int position;
  Values before;
  Values after;
  bool kept;
};

TEST(SaveSummaryTest, EachPositionSavedGetsALineThenTheWordOnTheGame) {
  struct Case {
    const char* label;
    std::vector<Save> saves;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"nothing saved", {}, {}},
      {"one change",
       {{1, With({}), With({{0, 30}}), true}},
       {"Saved position 1 (SAVE1): Strength 10 -> 30; the former file is SAVE1/PLAYER.OLD and in the history "
        "(tamberlyx history 1).",
        "Restore the position in the game to play with it."}},
      {"two changes, the history not kept",
       {{3, With({}), With({{0, 30}, {22, 5}}), false}},
       {"Saved position 3 (save3): Strength 10 -> 30, Swimming 32 -> 5; the former file is save3/player.old.",
        "Restore the position in the game to play with it."}},
      {"one position twice, another once",
       {{1, With({}), With({{0, 30}}), true},
        {2, With({}), With({{1, 7}}), true},
        {1, With({{0, 30}}), With({{0, 40}, {2, 9}}), true}},
       {"Saved position 1 (SAVE1): Strength 10 -> 40, Intelligence 12 -> 9; the former file is SAVE1/PLAYER.OLD "
        "and in the history (tamberlyx history 1).",
        "Saved position 2 (Save2): Dexterity 11 -> 7; the former file is Save2/Player.old and in the history "
        "(tamberlyx history 2).",
        "Restore the position in the game to play with it."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::MemoryFileSystem files;
    // The three folders differ in upper and lower case, and the expected lines repeat each
    // spelling as it is on the disk, down to PLAYER.OLD or player.old. The first five characters
    // of each path are the folder's name.
    for (const char* file : {"SAVE1/PLAYER.DAT", "Save2/Player.dat", "save3/player.dat"}) {
      files.AddFolder(std::string(file).substr(0, 5));
      files.AddFile(file, "x");
    }
    std::vector<SavedPosition> saved;
    // Saves go in one by one, in order, because a later save of a position joins its earlier line.
    // In the last case Strength goes 10 to 30, then 30 to 40, and the line must read 10 -> 40,
    // while position 1 stays ahead of position 2.
    for (const Save& save : c.saves) NoteSave(saved, files, save.position, save.before, save.after, save.kept);
    EXPECT_EQ(SaveSummaryLines(saved), c.lines);
  }
}

}  // namespace
}  // namespace tamberlyx
