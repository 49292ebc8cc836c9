#include "storage/SaveNotices.h"

#include "state/ProgramTexts.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

// Two beeps, then `message` below the save question, and a key press.
void ShowSaveNotice(Console& console, const char* message) {
  console.Beep();
  console.Beep();
  console.PrintLine("");
  console.PrintLine(message);
  console.PrintLine(kPressAKey);
  console.WaitKey();
  console.ClearScreen();
}

}  // namespace

SaveOutcome SaveFileImage(EditorState& state, Console& console, FileSystem& files) {
  const ByteString folder = PositionPath(state.BasePath, state.CurrentPosition, "");
  const SaveOutcome outcome = ReplacePlayerFile(files, folder, state.LoadedImage, state.FileImage);
  switch (outcome) {
    case SaveOutcome::kSaved:
      state.LoadedImage = state.FileImage;
      break;
    case SaveOutcome::kFailed:
      ShowSaveNotice(console, "An error occurred during the save.  Files may have been corrupted.");
      break;
    case SaveOutcome::kChangedOnDisk:
      ShowSaveNotice(console, "PLAYER.DAT has changed since it was loaded.  Nothing was saved.");
      break;
  }
  return outcome;
}

}  // namespace tamberlyx
