#pragma once

#include "main/CommandArguments.h"
#include "main/Commands.h"

namespace tamberlyx {

// Prints the kept copies of each asked position, newest first, with how
// they differ from the current PLAYER.DAT; the exit status.
int RunHistory(const CommandRequest& request, CommandContext& context);

}  // namespace tamberlyx
