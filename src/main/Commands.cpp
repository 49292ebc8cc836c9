#include "main/Commands.h"

#include <cstring>

#include "attributes/AttributeCodec.h"
#include "main/CommandOutput.h"
#include "main/HistoryCommand.h"
#include "main/RestoreCommand.h"
#include "main/SetCommand.h"
#include "main/ShowCommand.h"
#include "state/ProgramTexts.h"
#include "storage/SaveProcedure.h"
#include "storage/SaveHistory.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

int RunCommand(const CommandRequest& request, CommandContext& context) {
  switch (request.command) {
    case CommandName::kShow:
      return RunShow(request, context);
    case CommandName::kSet:
      return RunSet(request, context);
    case CommandName::kRestore:
      return RunRestore(request, context);
    case CommandName::kHistory:
      return RunHistory(request, context);
  }
  return 2;
}

int PositionProblem(CommandContext& context, int position, const std::string& message) {
  std::fprintf(context.err, "tamberlyx: position %d: %s\n", position, message.c_str());
  return 1;
}

int SaveAndKeep(CommandContext& context, int position, const ByteString& loaded, const ByteString& image) {
  switch (ReplacePlayerFile(context.files, PositionPath("", position, ""), loaded, image)) {
    case SaveOutcome::kSaved:
      break;
    case SaveOutcome::kFailed:
      return PositionProblem(context, position, kSaveFailedText);
    case SaveOutcome::kChangedOnDisk:
      return PositionProblem(context, position, kChangedOnDiskText);
  }
  if (loaded.empty()) return 0;
  if (const int kept = KeepReplacedFile(context.files, position, loaded); kept != 0) {
    const std::string folder = HistoryFolder(context.files);
    const std::string where = folder.empty() ? "(the environment names no folder for it)" : Quoted(folder);
    std::fprintf(context.err, "tamberlyx: position %d: saved, but the history %s could not keep the replaced "
                 "PLAYER.DAT: %s\n", position, where.c_str(), std::strerror(-kept));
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
