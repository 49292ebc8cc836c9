/*
 * Shared end of the commands: a checked request is passed to its table entry's run function, and a
 * command that changes a position finishes in SaveAndKeep. Problems go to `err` through
 * PositionProblem, whose result doubles as the exit status, while ChangeLines only builds text and
 * leaves printing to its caller.
 */
#include "main/Commands.h"

#include <cstring>

#include "attributes/AttributeCodec.h"
#include "console/QuotedText.h"
#include "main/CommandOutput.h"
#include "storage/SaveHistory.h"
#include "storage/SaveNotices.h"
#include "storage/SavePaths.h"
#include "storage/SaveService.h"

namespace tamberlyx {

int RunCommand(const CommandRequest& request, CommandContext& context) {
  return request.Command().run(request, context);
}

int PositionProblem(CommandContext& context, int position, const std::string& message) {
  WriteMessage(context.err, "tamberlyx: position " + std::to_string(position) + ": " + ShowText(message) + "\n");
  return 1;
}

int SaveAndKeep(CommandContext& context, int position, const ByteString& loaded, const ByteString& image) {
  const SaveReport report = SavePosition(context.storage, "", position, loaded, image);
  const SaveResult& result = report.save;
  // In both cases another program may hold or have changed the file, so the last notice line is
  // swapped for advice that fits a command. This needs SaveNoticeLines to return at least one
  // line, since back() on an empty vector is undefined.
  if (result.outcome == SaveOutcome::kChangedOnDisk || result.outcome == SaveOutcome::kInUse) {
    // The screens' words, but for what to do next: the command, not the position, is run again.
    std::vector<std::string> lines = SaveNoticeLines(result);
    lines.back() = "Quit the game (and DOSBox), then run the command again.";
    for (const std::string& line : lines) PositionProblem(context, position, line);
    return 1;
  }
  if (result.outcome == SaveOutcome::kFailed) {
    for (const std::string& line : SaveNoticeLines(result)) PositionProblem(context, position, line);
    return 1;
  }
  if (const std::string remark = context.storage.state.Remark(); !remark.empty()) {
    WriteMessage(context.err, ShowText(remark) + "\n");
  }
  // `kept` is 0 or a negated errno value, hence the minus sign for strerror. The save itself has
  // succeeded by now, so a history failure is only reported and the status stays 0.
  if (const int kept = report.kept; kept != 0) {
    const std::string folder = HistoryFolder(context.storage);
    const std::string where = folder.empty() ? "(the environment names no folder for it)" : QuoteName(folder);
    WriteMessage(context.err,
                 "tamberlyx: position " + std::to_string(position) + ": saved, but the history " + where +
                     " could not keep the replaced PLAYER.DAT: " + ShowText(std::strerror(-kept)) + ".\n");
  }
  return 0;
}

std::string ChangeLines(const AttributeValueList& before, const AttributeValueList& after) {
  std::string lines;
  for (int i = 0; i < kAttributeCount; ++i) {
    if (before[i] == after[i]) continue;
    lines += std::string(AttributeNameTable[i]) + " " + std::to_string(before[i]) + " -> " +
             std::to_string(after[i]) + "\n";
  }
  return lines;
}

}  // namespace tamberlyx
