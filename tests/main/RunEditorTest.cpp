/*
 * Plays whole sessions of the editor against save files in a temporary folder and checks both what
 * was shown and what was written. A test queues its keys, runs the editor and then looks through
 * the frames, the final screen and the files. Two saves are prepared: one whose key decodes it
 * correctly and one that has to be calibrated first. When the keys run out before the program
 * quits, the run counts as -1, and tests use that to stop at a chosen prompt.
 */
#include "main/RunEditor.h"

#include <gtest/gtest.h>

#include "attributes/AttributeCodec.h"
#include "support/HostStorage.h"
#include "support/SampleGame.h"
#include "support/ScriptedHost.h"
#include "support/TempFolder.h"

namespace tamberlyx {
namespace {

using testing::Frame;
using testing::kEnter;
using testing::kEsc;
using testing::kUp;
using testing::Listing;
using testing::ReadBytes;
using testing::ScriptedConsole;

constexpr const char* kMenuPrompt = "Choose position to edit [1..4] or [Q] to quit:";
constexpr const char* kSaveQuestion = "Do you wish to save your new attribute settings [Y/N]?";

// Decodes an image with the editor's own codec and a given key, in a fresh state, so tests can
// compare values without knowing how they are stored. Element 0 is Strength, the attribute under
// the letter A.
int DecodedStrength(const std::string& image, int key) {
  EditorState state;
  state.FileImage = image;
  state.KeySeed = key;
  DecodeAttributes(state);
  return state.AttributeValues[0];
}

class RunEditorTest : public ::testing::Test {
 protected:
  RunEditorTest() {
    // The two key numbers agree in the first image (90 and 90), so its first decoding is right. In
    // the second they differ (17 and 40), so the attributes come out wrong until a known value is
    // given.
    right_ = testing::PlayerImage(400, 90, 90, testing::kSampleValues);
    wrong_key_ = testing::PlayerImage(300, 17, 40, testing::kSampleValues);
    testing::WritePosition(1, "Right key", right_);
    testing::WritePosition(2, "Wrong key", wrong_key_);
  }

  // Runs the program; -1 when the script ran out first.
  int Run() {
    try {
      return RunEditor(s_.console, files_);
    } catch (const ConsoleClosed&) {
      // The script ending is an expected outcome here, kept apart from the statuses the editor
      // returns.
      return -1;
    }
  }

  const std::vector<Frame>& frames() const { return s_.host.frames; }

  // The first frame from `from` on whose row `row` reads `text`, or -1.
  int FindFrame(std::size_t from, int row, const std::string& text) const {
    // The frame at `from` is itself searched. Rows count from 1, as on the screen, while frames
    // count from 0.
    for (std::size_t i = from; i < frames().size(); ++i) {
      if (frames()[i].Line(row) == text) return static_cast<int>(i);
    }
    return -1;
  }

  // Declared first, so the folder exists before the other members and before the constructor
  // writes the saves, and goes away last.
  testing::TempFolder folder_;
  ScriptedConsole s_;
  testing::HostStorage files_;
  std::string right_, wrong_key_;
};

TEST_F(RunEditorTest, AboutScreenFillsTheTextAreaBelowWhatWasThere) {
  for (int i = 0; i < 10; ++i) s_.console.PrintLine("earlier output");
  // On the about screen "q" is just a key that continues. The menu then finds no more keys, hence
  // -1.
  s_.host.TypeAll({"q"});
  EXPECT_EQ(Run(), -1);
  const Frame& about = frames().at(0);
  EXPECT_EQ(about.Line(1), "Tamberlyx");
  EXPECT_EQ(about.Line(2), "by the Tamberlyx developers");
  EXPECT_EQ(about.Line(4), "Written for UnderWorld version F1.50S");
  EXPECT_EQ(about.Line(8), "risk.");
  for (int row : {20, 21, 22}) {
    // The position is counted from 0, so these rows start in column 30.
    EXPECT_EQ(about.Line(row).find_first_not_of(' '), 29u) << row;
  }
  EXPECT_EQ(about.Line(23), "");
  EXPECT_EQ(about.Line(24), "Press a Key to Continue...");
  EXPECT_EQ(about.row, 24);
  // The prompt has 26 characters and no space after it, so the cursor waits in column 27.
  EXPECT_EQ(about.column, 27);
  EXPECT_FALSE(about.cursor_visible);
}

TEST_F(RunEditorTest, AnyKeyLeavesTheAboutScreenAndQuitSaysFarewell) {
  for (const KeyString& key : {kEsc, kEnter, KeyString("x"), kUp}) {
    SCOPED_TRACE(key);
    // A new console for each key, because frames and screen contents would otherwise add up. The
    // storage can be shared, as these runs save nothing.
    ScriptedConsole s;
    s.host.Type(key);
    s.host.Type("Q");
    EXPECT_EQ(RunEditor(s.console, files_), 0);
    // One frame for the about screen and one for the menu: the key that leaves the first is not
    // also taken by the second.
    ASSERT_EQ(s.host.frames.size(), 2u);
    EXPECT_EQ(s.host.frames[1].Line(9), kMenuPrompt);
    EXPECT_EQ(s.Line(1), "Thank you for using Tamberlyx.");
    EXPECT_EQ(s.Line(2), "Dropping back to DOS...");
    for (int row = 3; row <= 25; ++row) EXPECT_EQ(s.Line(row), "") << row;
  }
}

TEST_F(RunEditorTest, TypicalRunSetsStrengthAndSaves) {
  // In order: leave the about screen, open position 1, accept the decoded list, set attribute A to
  // 40, leave the attributes, save, quit.
  s_.host.TypeAll({" ", "1", "y", "a", "4", "0", kEnter, kEsc, "y", "q"});
  EXPECT_EQ(Run(), 0);
  const int attention = FindFrame(0, 14, "*** Attention!!! ***");
  ASSERT_GE(attention, 0);
  const Frame& screen = frames()[attention];
  EXPECT_EQ(screen.Line(1), "A. Strength         30                 M. Casting           11");
  EXPECT_EQ(screen.Line(13), "");
  EXPECT_EQ(screen.Line(15), "I have attempted to decode your character's attributes, and the result");
  EXPECT_EQ(screen.Line(20), "other values.  Does the list of attributes above seem correct?");
  EXPECT_EQ(screen.Line(21), "Please type [Y]es or [N]o:");
  EXPECT_EQ(screen.column, 28);
  EXPECT_EQ(screen.beeps, 2);

  const auto written = ReadBytes("SAVE1/PLAYER.DAT");
  ASSERT_TRUE(written);
  // The file as it was before the save is kept under the .OLD name.
  EXPECT_EQ(ReadBytes("SAVE1/PLAYER.OLD"), right_);
  EXPECT_EQ(DecodedStrength(*written, 90), 40);
  for (std::size_t i = 0; i < right_.size(); ++i) {
    // Byte 31 holds Strength and is the only one allowed to change; a difference elsewhere would
    // mean the save disturbed other data.
    if (i != 31) {
      EXPECT_EQ((*written)[i], right_[i]) << i;
    }
  }
}

TEST_F(RunEditorTest, AttentionQuestionTakesOnlyYOrN) {
  // Enter and Esc are no default answer to this question, so after these keys it is still waiting
  // when the script ends.
  s_.host.TypeAll({" ", "1", kEnter, kEsc, "5", "x", kUp});
  EXPECT_EQ(Run(), -1);
  const int attention = FindFrame(0, 14, "*** Attention!!! ***");
  ASSERT_GE(attention, 0);
  EXPECT_EQ(static_cast<int>(frames().size()), attention + 1);  // nothing shown for those keys
}

TEST_F(RunEditorTest, CalibrationAloneAsksNoSaveQuestion) {
  // The list is declared wrong, Strength is given as 30 to find the key, the new list is accepted
  // and Esc leaves it. This changes how the file is read but no attribute, so there is nothing to
  // save.
  s_.host.TypeAll({" ", "2", "n", "a", "3", "0", kEnter, "Y", kEsc});
  EXPECT_EQ(Run(), -1);
  const int adjusted = FindFrame(0, 15, "I have adjusted my decoding key to match your input.  Above are the");
  ASSERT_GE(adjusted, 0);
  const Frame& screen = frames()[adjusted];
  EXPECT_EQ(screen.Line(1), "A. Strength         30                 M. Casting           11");
  EXPECT_EQ(screen.Line(11), "K. Mana             20                 W. Swimming          255");
  EXPECT_EQ(screen.Line(16), "values that the adjusted key produced.  Is the list correct now?");
  EXPECT_EQ(screen.Line(17), "Please type [Y]es or [N]o:");
  EXPECT_EQ(screen.row, 17);
  EXPECT_EQ(screen.column, 28);
  EXPECT_EQ(frames().back().Line(9), kMenuPrompt);
  // All frames are searched, since the question would have been drawn over by the menu that
  // follows.
  EXPECT_EQ(FindFrame(0, 1, kSaveQuestion), -1);
}

TEST_F(RunEditorTest, DecliningTheSaveTouchesNoFile) {
  const std::string before = Listing("SAVE1");
  // The first Esc leaves the attributes and brings up the save question; the second is passed over
  // there along with "x", Enter and the arrow, and only "n" answers.
  s_.host.TypeAll({" ", "1", "y", "a", "5", kEnter, kEsc, kEsc, "x", kEnter, kUp, "n"});
  EXPECT_EQ(Run(), -1);
  const int question = FindFrame(0, 1, kSaveQuestion);
  ASSERT_GE(question, 0);
  // The question is 54 columns wide and a space follows it, which puts the answer in column 56.
  EXPECT_EQ(frames()[question].column, 56);
  EXPECT_EQ(frames()[question].Line(2), "");
  ASSERT_EQ(static_cast<int>(frames().size()), question + 2);  // the ignored keys showed nothing
  EXPECT_EQ(frames().back().Line(9), kMenuPrompt);
  // An equal listing also rules out a backup file left behind by the declined save.
  EXPECT_EQ(Listing("SAVE1"), before);
  EXPECT_EQ(ReadBytes("SAVE1/PLAYER.DAT"), right_);
}

TEST_F(RunEditorTest, EveryLoadStartsFromTheKeyByteOfTheFile) {
  // Position 2 is calibrated, attribute B is set to 9 and saved, and the same position is then
  // opened again without leaving the program.
  s_.host.TypeAll({" ", "2", "n", "a", "3", "0", kEnter, "y", "b", "9", kEnter, kEsc, "y", "2"});
  EXPECT_EQ(Run(), -1);
  const auto saved = ReadBytes("SAVE2/PLAYER.DAT");
  ASSERT_TRUE(saved);
  EXPECT_EQ(ReadBytes("SAVE2/PLAYER.OLD"), wrong_key_);
  // The adjusted key is not written to the file. The next load must start from 17 again, not from
  // the key still known from the last session.
  EXPECT_EQ((*saved)[0], 17);
  const Frame& reloaded = frames().back();
  EXPECT_EQ(reloaded.Line(15), "I have attempted to decode your character's attributes, and the result");
  // The label is padded to 20 columns and the value fills the next three. It must be what key 17
  // makes of the saved file.
  EXPECT_EQ(reloaded.Line(1).substr(0, 23),
            "A. Strength         " + std::to_string(DecodedStrength(*saved, 17)).substr(0, 3));
}

TEST_F(RunEditorTest, EscapeInTheCalibrationEndsTheProgramAtOnce) {
  const std::string before = Listing("SAVE2");
  s_.host.TypeAll({" ", "2", "n", kEsc});
  // Esc in the calibration returns from the whole program rather than to the menu, so no "q" is
  // needed and the prompt is still on the final screen.
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(s_.Line(20), "Please choose an attribute [A..W] or [ESC] to quit:");
  EXPECT_EQ(s_.Line(21), "");
  EXPECT_EQ(Listing("SAVE2"), before);
}

// Each prompt of the typical run offers the keys it takes, and the edit is
// held as unsaved from the value accepted until the save question is answered.
TEST_F(RunEditorTest, EachPromptOffersItsKeysAndTheEditIsHeldUntilSaved) {
  // Strength is already 30, and entering 30 still counts as an edit that needs saving.
  s_.host.TypeAll({" ", "1", "y", "a", "3", "0", kEnter, kEsc, "y", "q"});
  EXPECT_EQ(Run(), 0);
  struct Offer {
    int row;
    const char* text;  // how the row begins
    AskedKeys asked;
  };
  // Listed in the order the run reaches them, since the search below only moves forward.
  const Offer offers[] = {
      {24, "Press a Key to Continue...", AskedKeys::kAnyKey},
      {9, kMenuPrompt, AskedKeys::kPosition},
      {21, "Please type [Y]es or [N]o:", AskedKeys::kYesNo},
      {20, "Please choose an attribute [A..W] or [ESC] to quit:", AskedKeys::kAttribute},
      {22, "Enter a new value for Strength [", AskedKeys::kNumber},
      {1, kSaveQuestion, AskedKeys::kYesNo},
  };
  std::size_t from = 0;
  for (const Offer& offer : offers) {
    SCOPED_TRACE(offer.text);
    std::size_t frame = from;
    while (frame < frames().size() && !frames()[frame].Line(offer.row).starts_with(offer.text)) ++frame;
    ASSERT_LT(frame, frames().size());
    EXPECT_EQ(frames()[frame].asked, offer.asked);
    // The next search starts at this same frame, not after it, and never looks at earlier ones, so
    // a prompt out of order is not found.
    from = frame;
  }
  // Two reports are expected: true when the value is accepted and false once the save question is
  // answered.
  EXPECT_EQ(s_.host.unsaved_edit, (std::vector<bool>{true, false}));
}

TEST(AskedKeysTest, EachPromptTakesTheKeysItsScreenAsks) {
  // An empty list stands for any key, not for none.
  EXPECT_EQ(KeysAsked(AskedKeys::kAnyKey), "");
  EXPECT_EQ(KeysAsked(AskedKeys::kPosition), "1234q");
  EXPECT_EQ(KeysAsked(AskedKeys::kYesNo), "yn");
  // The 23 letters A to W and Esc. Letters are listed in lower case only, although the screens
  // take "Q" and "Y" as well.
  EXPECT_EQ(KeysAsked(AskedKeys::kAttribute), "abcdefghijklmnopqrstuvw\x1b");
  EXPECT_EQ(KeysAsked(AskedKeys::kNumber), "1234567890\b\r\x1b");
}

}  // namespace
}  // namespace tamberlyx
