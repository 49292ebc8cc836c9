#pragma once

#include "main/CommandArguments.h"
#include "main/Commands.h"

namespace tamberlyx {

// Gives the asked attributes their new values and saves the position by the
// one-step save (unless a dry run), printing each change; the exit status.
int RunSet(const CommandRequest& request, CommandContext& context);

}  // namespace tamberlyx
