/*
 * Runs the menu of save positions on a scripted console, with position folders written to disk,
 * and checks the screens drawn, the keys accepted and what is left in EditorState. A test writes
 * its positions and queues its keys first, since Choose then runs the menu until it returns or the
 * script closes the console. Afterwards the test reads the recorded frames, whose lines count from
 * 1, and the state.
 */
#include "storage/PositionMenu.h"

#include <gtest/gtest.h>

#include "support/HostStorage.h"
#include "support/SampleGame.h"
#include "support/ScriptedHost.h"
#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

using testing::kBackspace;
using testing::kEnter;
using testing::kEsc;
using testing::kF1;
using testing::kUp;
using testing::PlayerImage;
using testing::ScriptedConsole;
using testing::TempFolder;
using testing::WritePosition;

constexpr const char* kPrompt = "Choose position to edit [1..4] or [Q] to quit:";

class PositionMenuTest : public ::testing::Test {
 protected:
  // ConsoleClosed ends a menu that still waits when the script has no more keys; the flag tells
  // that from a menu that returned by itself.
  void Choose() {
    try {
      ChoosePosition(state_, s_.console, files_);
    } catch (const ConsoleClosed&) {
      ended_by_script_ = true;
    }
  }

  // Declared first, so it is built before the members below and destroyed after them.
  TempFolder folder_;
  ScriptedConsole s_;
  EditorState state_;
  testing::HostStorage files_;
  bool ended_by_script_ = false;
};

TEST_F(PositionMenuTest, DrawsTheMenuWithTheDescriptions) {
  WritePosition(1, "Castle", PlayerImage(100, 1, 1, testing::kSampleValues));
  // The menu goes by the description alone: this position has a player file and shows as unused,
  // while position 4 has none and shows its text.
  WritePosition(2, "", PlayerImage(100, 1, 1, testing::kSampleValues));
  WritePosition(3, "<not used yet>", "");
  WritePosition(4, "Deep in the mines", "");
  s_.host.Type("q");
  Choose();
  const testing::Frame& menu = s_.host.frames.at(0);
  const std::vector<std::string> expected = {
      "Tamberlyx",           "by the Tamberlyx developers", "", " 1 - Castle", " 2 - <not used yet>",
      " 3 - <not used yet>", " 4 - Deep in the mines",      "", kPrompt};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(menu.Line(static_cast<int>(i) + 1), expected[i]);
  EXPECT_EQ(menu.row, 9);
  // The prompt's 46 characters and a blank put the cursor in column 48.
  EXPECT_EQ(menu.column, 48);
  EXPECT_FALSE(menu.cursor_visible);
}

TEST_F(PositionMenuTest, QuitKeysEchoQ) {
  for (const KeyString& key : {KeyString("q"), KeyString("Q"), kEsc}) {
    SCOPED_TRACE(key);
    ScriptedConsole s;
    EditorState state;
    // Filled beforehand, so that the check below shows that quitting empties the image and not
    // that it was empty all along.
    state.FileImage = "left over";
    s.host.Type(key);
    ChoosePosition(state, s.console, files_);
    EXPECT_TRUE(state.FileImage.empty());
    EXPECT_EQ(s.Line(9), std::string(kPrompt) + " Q");
  }
}

TEST_F(PositionMenuTest, OtherKeysAreIgnoredWithoutOutput) {
  s_.host.TypeAll({"0", "5", "9", kEnter, kBackspace, kUp, kF1, "x", " "});
  Choose();
  EXPECT_TRUE(ended_by_script_);
  // A single frame means that no ignored key made the menu draw again.
  ASSERT_EQ(s_.host.frames.size(), 1u);
  EXPECT_EQ(s_.Line(9), kPrompt);
  EXPECT_EQ(s_.console.CursorColumn(), 48);
}

TEST_F(PositionMenuTest, APositionWithoutDescriptionIsNotInUse) {
  WritePosition(1, "", PlayerImage(100, 1, 1, testing::kSampleValues));
  WritePosition(3, "<not used yet>", PlayerImage(100, 1, 1, testing::kSampleValues));
  s_.host.TypeEach("1k3k");
  Choose();
  const auto& frames = s_.host.frames;
  // Menu, notice, menu, notice, menu: each digit brings a notice, and the `k` after it goes back
  // to the menu.
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[1].Line(9), std::string(kPrompt) + " 1");
  EXPECT_EQ(frames[1].Line(10), "");
  EXPECT_EQ(frames[1].Line(11), "Save Position 1 is not in use.");
  EXPECT_EQ(frames[1].Line(12), "Press a Key to Continue...");
  EXPECT_EQ(frames[2].Line(10), "");  // the menu again, drawn afresh
  EXPECT_EQ(frames[3].Line(11), "Save Position 3 is not in use.");
  EXPECT_EQ(state_.FileImage, "");
}

TEST_F(PositionMenuTest, AMissingOrShortPlayerFileIsRefused) {
  WritePosition(1, "No file", "");
  // One byte below the 54 that the next test loads.
  WritePosition(2, "Short", PlayerImage(53, 1, 1, testing::kSampleValues));
  s_.host.TypeEach("1k2k");
  Choose();
  const auto& frames = s_.host.frames;
  ASSERT_EQ(frames.size(), 5u);
  for (int shown : {1, 3}) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(frames[shown].Line(10), "Reading PLAYER.DAT file...");
    EXPECT_EQ(frames[shown].Line(11), "PLAYER.DAT does not exist or is corrupted for this save position.");
    EXPECT_EQ(frames[shown].Line(12), "Press a Key to Continue...");
    EXPECT_EQ(frames[shown].Line(13), "");
  }
  EXPECT_FALSE(std::filesystem::exists("SAVE1/PLAYER.DAT"));
  EXPECT_EQ(frames[4].Line(5), " 2 - Short");
}

TEST_F(PositionMenuTest, LoadsAFileOf54BytesOrMore) {
  const std::string image = PlayerImage(54, 7, 7, testing::kSampleValues);
  WritePosition(3, "Exactly enough", image);
  s_.host.Type("3");
  Choose();
  EXPECT_FALSE(ended_by_script_);
  EXPECT_EQ(state_.FileImage, image);
  EXPECT_EQ(state_.LoadedImage, image);
  EXPECT_EQ(state_.CurrentPosition, 3);
  EXPECT_EQ(s_.Line(9), std::string(kPrompt) + " 3");
  EXPECT_EQ(s_.Line(10), "Reading PLAYER.DAT file...");
  EXPECT_EQ(s_.console.CursorRow(), 11);
  EXPECT_EQ(s_.console.CursorColumn(), 1);
}

TEST_F(PositionMenuTest, DescriptionsArePrintedWithAllTheirBytes) {
  // An escape sequence is shown as characters; a long description starts on
  // the next line; a CR LF ends the line.
  WritePosition(1, "\x1b[2J\x1b]0;title\x07", "");
  WritePosition(2, std::string(76, 'd'), "");
  WritePosition(3, "two\r\nlines", "");
  s_.host.Type("q");
  Choose();
  const testing::Frame& menu = s_.host.frames.at(0);
  EXPECT_EQ(menu.Line(4), " 1 - \x1b[2J\x1b]0;title");
  // The BEL that ends the title sequence sounds and is not drawn, unlike the escape characters
  // before it.
  EXPECT_EQ(menu.beeps, 1);
  EXPECT_EQ(menu.Line(5), " 2 -");
  EXPECT_EQ(menu.Line(6), std::string(76, 'd'));
  EXPECT_EQ(menu.Line(7), " 3 - two");
  EXPECT_EQ(menu.Line(8), "");
  EXPECT_EQ(menu.Line(9), "lines");
}

}  // namespace
}  // namespace tamberlyx
