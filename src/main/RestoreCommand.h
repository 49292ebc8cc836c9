#pragma once

#include <string>

#include "main/CommandArguments.h"
#include "main/CommandTable.h"
#include "main/Commands.h"

namespace tamberlyx {

// restore: one position and the kept copy to go back to ("" for PLAYER.OLD).
struct RestoreRequest {
  int position = 1;
  std::string when;
};

// restore's line in the command table.
extern const CommandEntry kRestoreCommand;

// Makes PLAYER.OLD, or the kept copy of the asked time, the position's
// PLAYER.DAT by the one-step save, printing the values that change; the exit status.
int RunRestore(const RestoreRequest& request, CommandContext& context);

}  // namespace tamberlyx
