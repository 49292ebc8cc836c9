/*
 * Runs the full-screen editor as a loop over one EditorState, which the menu, the decoder, the
 * attribute editor and the save step read and change in turn. Each round loads a position, has the
 * user confirm the decoded values, takes the edits and asks about saving when ChangeFlag is 1. The
 * order matters: the key seed comes from the loaded file, editing starts from confirmed values,
 * and encoding comes before the save. The loop ends when the menu leaves no file loaded or the
 * calibration is abandoned.
 */
#include "main/RunEditor.h"

#include "attributes/AttributeCodec.h"
#include "attributes/AttributeEditor.h"
#include "attributes/AttributeTable.h"
#include "attributes/KeyCalibration.h"
#include "state/EditorState.h"
#include "storage/PositionMenu.h"
#include "storage/SaveFileImage.h"
#include "text/ProgramTexts.h"

namespace tamberlyx {

namespace {

// Ends on the key prompt without waiting; RunEditor takes the key.
void ShowAboutScreen(Console& console) {
  console.PrintLine(kProgramTitle);
  console.PrintText("by ");
  console.PrintLine(kCreditName);
  console.PrintLine("Release " TAMBERLYX_VERSION " of 22 December 2026");
  console.PrintLine("Written for UnderWorld version F1.50S");
  console.PrintLine("");
  console.PrintLine("Although I have made all reasonable efforts to have this program work");
  console.PrintLine("as intended, it comes with no warranties whatsoever.  Use at your own");
  console.PrintLine("risk.");
  console.PrintLine("");
  console.PrintLine("If something does not work as it should, please tell us what you did and");
  console.PrintLine("what you saw, so that it can be put right for every player.  Tamberlyx");
  console.PrintLine("may be used, copied and given away free of charge.  Nothing is asked in");
  console.PrintLine("return, but gifts are always welcome: a kind word, a report with a copy");
  console.PrintLine("of the save that shows the problem, or a fix.");
  console.PrintLine("");
  console.PrintLine("The developers read every report sent through the project's issue");
  console.PrintLine("tracker; the README that comes with the program tells where it is.");
  console.PrintLine("Letters for the project can also be addressed to:");
  console.PrintLine("");
  for (const char* line : {"The Tamberlyx Project", "Care of its issue tracker", "(see the README)"}) {
    console.PadToColumn(30);
    console.PrintLine(line);
  }
  console.PrintLine("");
  console.PrintText(kPressAKey);
}

// Takes keys with PollKey until y, Y, n or N and returns it in capitals, Y or N.
// Between polls it sleeps until a key is waiting, so the loop never spins.
char AskYesOrNo(Console& console) {
  for (;;) {
    console.AwaitKey(AskedKeys::kYesNo);
    const KeyCode key = console.PollKey().InCapitals();
    if (key.Types('Y') || key.Types('N')) return static_cast<char>(key.character);
  }
}

void ShowAttentionText(const EditorState& state, Console& console) {
  console.PrintLine("*** Attention!!! ***");
  console.Beep();
  console.Beep();
  // ChangeFlag is 0 when a position is first shown, as RunEditor clears it before the
  // confirmation. Any other value picks the wording for values decoded again with an adjusted key.
  if (state.ChangeFlag == 0) {
    console.PrintLine("I have attempted to decode your character's attributes, and the result");
    console.PrintLine("is shown above.  There is a possibility that my decoding algorithm has");
    console.PrintLine("made an improper assumption and that the above values are not correct.");
    console.PrintLine("If they do not look like they should, I will need you to give me the");
    console.PrintLine("value of an attribute you know so that I can make adjustments to the");
    console.PrintLine("other values.  Does the list of attributes above seem correct?");
  } else {
    console.PrintLine("I have adjusted my decoding key to match your input.  Above are the");
    console.PrintLine("values that the adjusted key produced.  Is the list correct now?");
  }
  console.PrintText("Please type [Y]es or [N]o: ");
}

// Shows the decoded values until the user confirms them; false when the user
// left the calibration with Esc, which ends the program.
bool ConfirmDecodedValues(EditorState& state, Console& console) {
  for (;;) {
    // Decoding comes first in every round, so that the table shows what the state gives after
    // AskForKnownValue has returned true.
    DecodeAttributes(state);
    console.ClearScreen();
    ShowAttributeTable(state, console);
    console.PrintLine("");
    ShowAttentionText(state, console);
    const char answer = AskYesOrNo(console);
    console.PrintLine(OneByte(answer));
    if (answer == 'Y') return true;
    if (!AskForKnownValue(state, console)) return false;
  }
}

// True when the user said Y and the save went through; `kept` gets how
// keeping the former file in the history went.
bool AskToSave(EditorState& state, Console& console, const Storage& storage, int& kept) {
  console.ClearScreen();
  console.PrintText("Do you wish to save your new attribute settings [Y/N]? ");
  // Other keys leave the loop running, so a stray key neither saves nor drops the edit.
  for (;;) {
    const KeyCode answer = console.WaitKey(AskedKeys::kYesNo).InCapitals();
    if (answer.Types('N')) return false;
    if (answer.Types('Y')) break;
  }
  // The new values are encoded before SaveFileImage runs; after N this is not reached, so a
  // refused edit is never encoded.
  EncodeAttributes(state);
  return SaveFileImage(state, console, storage, &kept).outcome == SaveOutcome::kSaved;
}

void SayFarewell(Console& console) {
  console.ClearScreen();
  console.PrintLine("Thank you for using Tamberlyx.");
  console.PrintLine("Dropping back to DOS...");
}

}  // namespace

int RunEditor(Console& console, const Storage& storage, std::vector<SavedPosition>* saved) {
  EditorState state;
  state.BasePath.clear();
  for (int i = 0; i < kAttributeCount; ++i) state.AttributeNames[i] = ByteString(AttributeNameTable[i]);
  ShowAboutScreen(console);
  console.WaitKey();
  for (;;) {
    ChoosePosition(state, console, storage);
    // An empty image means that no position was chosen; the test must also stand before the read
    // of FileImage[0].
    if (state.FileImage.empty()) break;
    state.KeySeed = static_cast<std::uint8_t>(state.FileImage[0]);
    // Cleared for each position: a value left from the one before would bring up the wrong
    // attention text.
    state.ChangeFlag = 0;
    // Esc in the calibration skips the farewell; saves noted in earlier rounds stay in `saved`.
    if (!ConfirmDecodedValues(state, console)) return 0;
    // Copied after the confirmation and before editing, so that the summary compares with values
    // the user accepted and not with an earlier decoding.
    const std::array<std::int16_t, kAttributeCount> before = state.AttributeValues;
    EditAttributes(state, console);
    int kept = 0;
    // The tests run from left to right: a refused or failed save is not noted, and a null `saved`
    // skips the note but not the save.
    if (state.ChangeFlag == 1 && AskToSave(state, console, storage, kept) && saved != nullptr) {
      NoteSave(*saved, storage.files, state.CurrentPosition, before, state.AttributeValues, kept == 0);
    }
    // Saved, refused or failed: the edit is gone from the screens with the next position.
    console.HoldUnsavedEdit(false);
  }
  SayFarewell(console);
  return 0;
}

}  // namespace tamberlyx
