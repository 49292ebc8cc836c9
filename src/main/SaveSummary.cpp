/*
 * Collects what the screens saved and words it for the end of the run. NoteSave folds repeated
 * saves of a position into one record, and SaveSummaryLines turns each record into a sentence,
 * with Changes listing the attributes whose first and last values differ. HoldWindowWhereAsked can
 * then keep the window open until a line is read.
 */
#include "main/SaveSummary.h"

#include <cstdlib>

#include "attributes/AttributeCodec.h"
#include "main/CommandOutput.h"
#include "storage/NameLookup.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

constexpr const char* kRestoreInTheGame = "Restore the position in the game to play with it.";

// Saves can cancel out: 10 to 12 and then 12 to 10 leaves `before` and `after` equal, and the text
// says so in place of an empty list.
std::string Changes(const SavedPosition& save) {
  std::string changes;
  for (int i = 0; i < kAttributeCount; ++i) {
    if (save.before[i] == save.after[i]) continue;
    if (!changes.empty()) changes += ", ";
    changes += std::string(AttributeNameTable[i]) + " " + std::to_string(save.before[i]) + " -> " +
               std::to_string(save.after[i]);
  }
  return changes.empty() ? "the values it had" : changes;
}

}  // namespace

void NoteSave(std::vector<SavedPosition>& saved, FileSystem& files, int position,
              const std::array<std::int16_t, kAttributeCount>& before,
              const std::array<std::int16_t, kAttributeCount>& after, bool kept) {
  for (SavedPosition& earlier : saved) {
    if (earlier.position != position) continue;
    earlier.after = after;
    // One save that the history missed keeps this false for the rest of the run, even if later
    // ones are kept.
    earlier.kept = earlier.kept && kept;
    return;
  }
  SavedPosition save;
  save.position = position;
  const std::optional<std::string> found =
      ResolvePath(files, PositionPath("", position, "\\player.dat"), EntryKind::kFile);
  // When the lookup finds nothing, position 2 is named save2/player.dat.
  save.player_file = found ? *found : "save" + std::to_string(position) + "/player.dat";
  save.before = before;
  save.after = after;
  save.kept = kept;
  saved.push_back(save);
}

void HoldWindowWhereAsked(std::FILE* in, std::FILE* err) {
  if (std::getenv("TAMBERLYX_HOLD_WINDOW") == nullptr) return;
  WriteMessage(err, "\nPress Enter to close this window.\n");
  std::fflush(err);
  // End of input ends the wait too, so a closed `in` does not hold the program.
  for (int c = std::getc(in); c != EOF && c != '\n';) c = std::getc(in);
}

std::vector<std::string> SaveSummaryLines(const std::vector<SavedPosition>& saved) {
  std::vector<std::string> lines;
  for (const SavedPosition& save : saved) {
    const std::string folder = FolderOf(save.player_file);
    const std::string old_file = JoinPath(folder, MatchCase("player.old", NameOf(save.player_file)));
    std::string line = "Saved position " + std::to_string(save.position) + " (" + folder + "): " + Changes(save) +
                       "; the former file is " + old_file;
    line += save.kept ? " and in the history (tamberlyx history " + std::to_string(save.position) + ")." : ".";
    lines.push_back(line);
  }
  if (!lines.empty()) lines.push_back(kRestoreInTheGame);
  return lines;
}

}  // namespace tamberlyx
