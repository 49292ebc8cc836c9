#pragma once

#include "main/CommandArguments.h"
#include "main/Commands.h"

namespace tamberlyx {

// Makes PLAYER.OLD, or the kept copy of the asked time, the position's
// PLAYER.DAT by the one-step save, printing the values that change; the exit status.
int RunRestore(const CommandRequest& request, CommandContext& context);

}  // namespace tamberlyx
