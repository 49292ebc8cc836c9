#pragma once

#include "main/CommandArguments.h"
#include "main/CommandTable.h"
#include "main/Commands.h"

namespace tamberlyx {

// show's line in the command table.
extern const CommandEntry kShowCommand;

// Prints each asked position (all four when none is named) as a table, JSON
// or CSV; exit status 1 when a position asked for by number cannot be read.
int RunShow(const ShowRequest& request, CommandContext& context);

}  // namespace tamberlyx
