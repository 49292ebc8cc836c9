#pragma once

#include <vector>

#include "main/CommandArguments.h"
#include "main/CommandTable.h"
#include "main/Commands.h"

namespace tamberlyx {

// history: the positions asked for, in the order given (empty for all four).
struct HistoryRequest {
  std::vector<int> positions;
  KeyChoice key;
};

// history's line in the command table.
extern const CommandEntry kHistoryCommand;

// Prints the kept copies of each asked position, newest first, with how
// they differ from the current PLAYER.DAT; the exit status.
int RunHistory(const HistoryRequest& request, CommandContext& context);

}  // namespace tamberlyx
