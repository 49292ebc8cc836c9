#pragma once

#include <vector>

#include "main/CommandArguments.h"
#include "main/CommandTable.h"
#include "main/Commands.h"

namespace tamberlyx {

// set: one position and its new values, in attribute order.
struct SetRequest {
  int position = 1;
  std::vector<NewValue> values;
  bool dry_run = false;
  KeyChoice key;
};

// set's line in the command table.
extern const CommandEntry kSetCommand;

// Gives the asked attributes their new values and saves the position by the
// one-step save (unless a dry run), printing each change; the exit status.
int RunSet(const SetRequest& request, CommandContext& context);

}  // namespace tamberlyx
