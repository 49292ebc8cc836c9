#include "storage/SaveFileImage.h"

#include <string>

#include "storage/SaveNotices.h"
#include "storage/SaveService.h"
#include "text/ProgramTexts.h"

namespace tamberlyx {

SaveResult SaveFileImage(EditorState& state, Console& console, const Storage& storage, int* kept) {
  // A history that cannot keep the replaced file leaves the save as it is, and the screens silent.
  const SaveReport report =
      SavePosition(storage, state.BasePath, state.CurrentPosition, state.LoadedImage, state.FileImage);
  SaveResult result = report.save;
  if (kept != nullptr) *kept = report.kept;
  // Once the new file is in place it is what the disk holds, confirmed or not.
  if (result.outcome == SaveOutcome::kSaved || result.new_in_place) state.LoadedImage = state.FileImage;
  if (result.outcome == SaveOutcome::kSaved) return result;
  // Two beeps, then the notice below the save question, and a key press.
  console.Beep();
  console.Beep();
  console.PrintLine("");
  for (const std::string& line : SaveNoticeLines(result)) console.PrintLine(line);
  console.PrintLine(kPressAKey);
  console.WaitKey();
  console.ClearScreen();
  return result;
}

}  // namespace tamberlyx
