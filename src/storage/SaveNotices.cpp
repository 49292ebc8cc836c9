#include "storage/SaveNotices.h"

#include "state/ProgramTexts.h"
#include "storage/SaveHistory.h"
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
      // A history that cannot keep the replaced file leaves the save as it is, and the screens silent.
      KeepReplacedFile(files, state.CurrentPosition, state.LoadedImage);
      state.LoadedImage = state.FileImage;
      break;
    case SaveOutcome::kFailed:
      ShowSaveNotice(console, kSaveFailedText);
      break;
    case SaveOutcome::kChangedOnDisk:
      ShowSaveNotice(console, kChangedOnDiskText);
      break;
  }
  return outcome;
}

}  // namespace tamberlyx
