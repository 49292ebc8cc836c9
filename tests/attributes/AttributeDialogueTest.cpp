#include <gtest/gtest.h>

#include "attributes/AttributeCodec.h"
#include "attributes/AttributeEditor.h"
#include "attributes/KeyCalibration.h"
#include "support/SampleGame.h"
#include "support/ScriptedHost.h"

namespace tamberlyx {
namespace {

using testing::Frame;
using testing::kEnter;
using testing::kEsc;
using testing::kF1;
using testing::kUp;
using testing::ScriptedConsole;

constexpr const char* kAttributePrompt = "Please choose an attribute [A..W] or [ESC] to quit:";

class AttributeDialogueTest : public ::testing::Test {
 protected:
  // Decoding needs both the image and the seed, so DecodeAttributes comes last. The names are
  // filled in as well because the table and the prompts show them.
  AttributeDialogueTest() {
    for (int i = 0; i < kAttributeCount; ++i) state_.AttributeNames[i] = ByteString(AttributeNameTable[i]);
    state_.FileImage = testing::PlayerImage(54, 90, 90, testing::kSampleValues);
    state_.KeySeed = 90;
    DecodeAttributes(state_);
  }

  // Runs the editor; false when the script ran out before it returned.
  bool Edit() {
    try {
      EditAttributes(state_, s_.console);
      return true;
    } catch (const ConsoleClosed&) {
      return false;
    }
  }

  const std::vector<Frame>& frames() const { return s_.host.frames; }

  EditorState state_;
  ScriptedConsole s_;
};

TEST_F(AttributeDialogueTest, EditorScreenPromptAndAcceptedValue) {
  state_.ChangeFlag = 1;
  s_.host.TypeAll({"a", "2", "5", "5", kEnter, kEsc});
  ASSERT_TRUE(Edit());
  const Frame& screen = frames().at(0);
  const std::vector<std::string> expected = {
      "",
      "Edit Attribute",
      "--------------",
      "Select an attribute to adjust by typing its letter from the list.",
      "When entering values, remember that the game's 'natural' maximum",
      "for each skill is 30.  Overly exceeding this value may cause wrap-",
      "around problems.",
      kAttributePrompt,
  };
  EXPECT_EQ(screen.Line(1), "A. Strength         30                 M. Casting           11");
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(screen.Line(13 + static_cast<int>(i)), expected[i]);
  // The prompt is 51 characters long and a blank follows it, so the cursor waits in column 53.
  EXPECT_EQ(screen.column, 53);
  EXPECT_FALSE(screen.cursor_visible);
  EXPECT_EQ(screen.beeps, 1);

  const Frame& value_prompt = frames().at(1);
  EXPECT_EQ(value_prompt.Line(20), std::string(kAttributePrompt) + " A");
  EXPECT_EQ(value_prompt.Line(21), "");
  EXPECT_EQ(value_prompt.Line(22), "Enter a new value for Strength [ 30 ]:");
  EXPECT_EQ(value_prompt.row, 22);
  EXPECT_EQ(value_prompt.column, 40);
  EXPECT_TRUE(value_prompt.cursor_visible);

  const Frame& redrawn = frames().back();
  EXPECT_EQ(redrawn.Line(1), "A. Strength         255                M. Casting           11");
  EXPECT_EQ(redrawn.beeps, 1);
  EXPECT_FALSE(redrawn.cursor_visible);
  EXPECT_EQ(state_.AttributeValues[0], 255);
  EXPECT_EQ(state_.ChangeFlag, 1);
}

TEST_F(AttributeDialogueTest, EditorOutcomes) {
  struct Case {
    const char* label;
    std::vector<KeyString> keys;
    int index;
    int value;
    int change_flag;
  };
  // In the 256 row the first Esc leaves the field, k dismisses the abort message and the second
  // Esc quits. Enter on an empty field also counts as an abort, and the 50 entered before it
  // stays.
  const std::vector<Case> cases = {
      {"escape at once", {kEsc}, 0, 30, 0},
      {"zero", {"a", "0", kEnter, kEsc}, 0, 0, 1},
      {"lower case w is Swimming", {"w", "9", "9", "9", kEnter, "7", kEnter, kEsc}, 22, 7, 1},
      {"256 is refused", {"w", "2", "5", "6", kEnter, kEsc, "k", kEsc}, 22, 255, 0},
      {"the same value is a change", {"a", "3", "0", kEnter, kEsc}, 0, 30, 1},
      {"above 30 without warning", {"b", "2", "0", "0", kEnter, kEsc}, 1, 200, 1},
      {"an abort after an entry", {"a", "5", "0", kEnter, "a", kEnter, "k", kEsc}, 0, 50, 1},
      {"ignored keys", {"x", "Y", "z", "1", kEnter, kUp, kF1, " ", "c", "9", kEnter, kEsc}, 2, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EditorState state = state_;
    ScriptedConsole s;
    s.host.TypeAll(c.keys);
    // Called directly and not through Edit(): a dialogue that asked for more keys than the script
    // holds would throw ConsoleClosed and fail the test. Together with the check on KeysLeft this
    // shows that each script is used up exactly.
    EditAttributes(state, s.console);
    EXPECT_EQ(s.host.KeysLeft(), 0u);
    EXPECT_EQ(state.AttributeValues[c.index], c.value);
    EXPECT_EQ(state.ChangeFlag, c.change_flag);
  }
}

TEST_F(AttributeDialogueTest, ValueOutOfRangeAsksAgainForTheSameAttribute) {
  s_.host.TypeAll({"a", "2", "5", "6", kEnter});
  EXPECT_FALSE(Edit());
  const Frame& again = frames().back();
  EXPECT_EQ(again.Line(19), "Enter a new value for Strength [ 30 ]: 256");
  EXPECT_EQ(again.Line(20), "");
  EXPECT_EQ(again.Line(21), "The value must be from 0 to 255, inclusive.");
  EXPECT_EQ(again.Line(22), "Please try again.");
  EXPECT_EQ(again.Line(23), "");
  EXPECT_EQ(again.Line(24), "Enter a new value for Strength [ 30 ]:");
  EXPECT_EQ(again.column, 40);
  EXPECT_EQ(again.beeps, 1);
}

TEST_F(AttributeDialogueTest, EscapeInTheFieldAbortsTheEntry) {
  // The last key only dismisses the abort message; the editor then waits at its prompt again and
  // the script runs out.
  s_.host.TypeAll({"a", "2", "5", kEsc, kUp});
  EXPECT_FALSE(Edit());
  const auto& shown = frames();
  ASSERT_EQ(shown.size(), 6u);  // screen, field x3, abort message, screen again
  const Frame& aborted = shown[4];
  // ESC takes the place of the digits 2 and 5 typed before it.
  EXPECT_EQ(aborted.Line(22), "Enter a new value for Strength [ 30 ]: ESC");
  EXPECT_EQ(aborted.Line(23), "");
  EXPECT_EQ(aborted.Line(24), "Entry aborted... Press a Key to Continue...");
  EXPECT_EQ(aborted.beeps, 1);
  EXPECT_FALSE(aborted.cursor_visible);
  EXPECT_EQ(shown[5].Line(20), kAttributePrompt);
  EXPECT_EQ(shown[5].beeps, 1);
  EXPECT_EQ(state_.AttributeValues[0], 30);
  EXPECT_EQ(state_.ChangeFlag, 0);
}

TEST_F(AttributeDialogueTest, EditorIgnoresKeysOutsideAToWWithoutOutput) {
  s_.host.TypeAll({"x", "Y", "Z", "X", "0", "9", kEnter, kUp, kF1, "-", "["});
  EXPECT_FALSE(Edit());
  EXPECT_EQ(frames().size(), 1u);
  EXPECT_EQ(s_.Line(20), kAttributePrompt);
}

TEST_F(AttributeDialogueTest, CalibrationScreenAndEscapeEndsTheProgram) {
  state_.ChangeFlag = 0;
  s_.host.TypeAll({"7", kUp, kEsc});
  EXPECT_FALSE(AskForKnownValue(state_, s_.console));
  const Frame& screen = frames().at(0);
  const std::vector<std::string> expected = {
      "",
      "*** I need more information to decode the file!!! ***",
      "Do you recall a value for any one of those attributes?  If you do",
      "please type the letter [A..W] of that attribute and specify its",
      "value.  If not, press [ESC] to quit this program.  You may then",
      "startup UnderWorld, load up the character and take a look at his",
      "or her settings before jumping back into the editor.",
      kAttributePrompt,
  };
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(screen.Line(13 + static_cast<int>(i)), expected[i]);
  EXPECT_EQ(screen.beeps, 1);
  EXPECT_EQ(frames().size(), 1u);
  EXPECT_EQ(s_.Line(20), kAttributePrompt);  // nothing printed after Esc
  EXPECT_EQ(state_.KeySeed, 90);
  EXPECT_EQ(state_.ChangeFlag, 0);
}

TEST_F(AttributeDialogueTest, CalibrationFromAKnownValue) {
  const auto values = state_.AttributeValues;
  // 256 is refused with a new prompt, and 0 is then accepted as a real value, not taken as an
  // empty field.
  s_.host.TypeAll({"c", "2", "5", "6", kEnter, "0", kEnter});
  EXPECT_TRUE(AskForKnownValue(state_, s_.console));
  const Frame& value_prompt = frames().at(1);
  EXPECT_EQ(value_prompt.Line(20), std::string(kAttributePrompt) + " C");
  EXPECT_EQ(value_prompt.Line(22), "Enter a value for Intelligence:");
  EXPECT_EQ(value_prompt.column, 33);
  const Frame& refused = frames().at(5);  // after the field showed 2, 25 and 256
  EXPECT_EQ(refused.Line(22), "Please try again.");
  EXPECT_EQ(refused.Line(24), "Enter a value for Intelligence:");
  EXPECT_EQ(state_.ChangeFlag, 1);
  EXPECT_EQ(state_.AttributeValues, values);  // only the next decode changes them
  // Decodes the same image again, now with what AskForKnownValue stored; Intelligence must come
  // out as the 0 that was typed.
  DecodeAttributes(state_);
  EXPECT_EQ(state_.AttributeValues[2], 0);
}

TEST_F(AttributeDialogueTest, EscapeInTheCalibrationFieldDrawsTheScreenAgain) {
  // Esc leaves the field, k dismisses the message, and w with 255 then completes the calibration
  // on the second round.
  s_.host.TypeAll({"b", "4", kEsc, "k", "w", "2", "5", "5", kEnter});
  EXPECT_TRUE(AskForKnownValue(state_, s_.console));
  EXPECT_EQ(frames().at(3).Line(24), "Entry aborted... Press a Key to Continue...");
  EXPECT_EQ(frames().at(4).Line(14), "*** I need more information to decode the file!!! ***");
  DecodeAttributes(state_);
  EXPECT_EQ(state_.AttributeValues[22], 255);

  ScriptedConsole s;
  // The first calibration may have replaced the seed, so it is put back before checking that an
  // abort followed by Esc leaves it alone.
  state_.KeySeed = 90;
  s.host.TypeAll({"b", kEsc, "k", kEsc});
  EXPECT_FALSE(AskForKnownValue(state_, s.console));
  EXPECT_EQ(state_.KeySeed, 90);
}

}  // namespace
}  // namespace tamberlyx
