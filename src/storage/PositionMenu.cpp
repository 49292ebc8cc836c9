/*
 * Lets the user pick one of the save positions and loads its player.dat into the editor state. The
 * descriptions are read once, then a loop draws the menu, looks for a running game, waits for a
 * key and tries the load. It ends on quitting or on a file long enough to edit; other outcomes
 * show a message and draw the menu again.
 */
#include "storage/PositionMenu.h"

#include "console/KeyCodes.h"
#include "console/Screen.h"
#include "console/SizeNotice.h"
#include "storage/SaveNotices.h"
#include "storage/SavePaths.h"
#include "storage/WholeFile.h"
#include "text/ProgramTexts.h"

namespace tamberlyx {

namespace {

void DrawMenu(const EditorState& state, Console& console) {
  console.ClearScreen();
  console.PrintLine(kProgramTitle);
  console.PrintText("by ");
  console.PrintLine(kCreditName);
  console.PrintLine("");
  for (int position = 1; position <= kPositionCount; ++position) {
    console.PrintNumber(position, false);
    console.PrintText("- ");
    console.PrintLine(state.PositionDescriptions[position]);
  }
  console.PrintLine("");
  console.PrintText("Choose position to edit [1..4] or [Q] to quit: ");
}

// Below the menu, after an empty row, a notice naming the program that has
// files of the game open, wrapped at blanks; the cursor goes back to the
// prompt, where the key is read.
void ShowRunningGame(const EditorState& state, Console& console, const Storage& storage) {
  std::string game = storage.files.CurrentFolder();
  if (game.empty()) return;
  // With an empty BasePath the current folder is itself the game folder; otherwise BasePath is
  // joined on, since the look at processes needs an absolute host path.
  if (!state.BasePath.empty()) game = JoinPathAsSpelt(game, state.BasePath);
  const std::string notice = RunningGameNotice(storage.machine.ProcessesUsing(game));
  if (notice.empty()) return;
  // The cursor is noted before anything is printed, because this spot, right after the prompt, is
  // where the chosen key is echoed later.
  const int row = console.CursorRow();
  const int column = console.CursorColumn();
  console.PrintLine("");
  console.PrintLine("");
  for (const std::string& line : WrapAtBlanks(notice, Screen::kColumns - 1)) console.PrintLine(line);
  console.MoveCursor(row, column, false);
}

// Waits for q, Q, Esc (0 then) or a digit 1 to 4; other keys do nothing.
int WaitForChoice(Console& console) {
  for (;;) {
    const KeyCode key = console.WaitKey(AskedKeys::kPosition).InSmallLetters();
    if (key.Types('q') || key.Types(kEscape)) return 0;
    // The digit's character becomes its number: '3' - '0' gives 3. No digit accepted here yields
    // 0, so 0 can stand for quitting.
    if (key.TypesFrom('1', '0' + kPositionCount)) return key.character - '0';
  }
}

void ShowNotInUse(Console& console, int position) {
  console.PrintLine("");
  console.PrintText("Save Position ");
  console.PrintText(OneByte('0' + position));
  console.PrintLine(" is not in use.");
  console.PrintLine(kPressAKey);
  // Waiting keeps the message on screen, as the next menu drawing clears it.
  console.WaitKey();
}

void ShowUnreadable(Console& console) {
  console.PrintLine(kNotReadableText);
  console.PrintLine(kPressAKey);
  console.WaitKey();
}

}  // namespace

void LoadPositionDescriptions(EditorState& state, FileSystem& files) {
  for (int position = 1; position <= kPositionCount; ++position) {
    ByteString description = ReadWholeFile(files, PositionPath(state.BasePath, position, "\\desc"));
    // The placeholder is also the mark that ChoosePosition compares with, so a position without a
    // description cannot be opened, even if its player.dat exists.
    state.PositionDescriptions[position] = description.empty() ? ByteString(kNotInUse) : std::move(description);
  }
}

void ChoosePosition(EditorState& state, Console& console, const Storage& storage) {
  FileSystem& files = storage.files;
  LoadPositionDescriptions(state, files);
  for (;;) {
    DrawMenu(state, console);
    ShowRunningGame(state, console, storage);
    const int position = WaitForChoice(console);
    if (position == 0) {
      // An empty image is how the caller learns that the user quit.
      state.FileImage.clear();
      console.PrintLine("Q");
      return;
    }
    console.PrintLine(OneByte('0' + position));
    if (state.PositionDescriptions[position] == kNotInUse) {
      ShowNotInUse(console, position);
      continue;
    }
    state.CurrentPosition = position;
    console.PrintLine("Reading PLAYER.DAT file...");
    state.FileImage = ReadWholeFile(files, PositionPath(state.BasePath, position, "\\player.dat"));
    state.LoadedImage = state.FileImage;
    // The length is the only check made here: 53 bytes are refused, 54 are accepted.
    if (state.FileImage.size() >= kMinimumImageSize) return;
    ShowUnreadable(console);
  }
}

}  // namespace tamberlyx
