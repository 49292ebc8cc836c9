#pragma once

#include <vector>

#include "main/CommandArguments.h"
#include "main/CommandTable.h"
#include "main/Commands.h"

namespace tamberlyx {

enum class OutputFormat { kTable, kJson, kCsv };

// show: the positions asked for, in the order given (empty for all four).
struct ShowRequest {
  std::vector<int> positions;
  OutputFormat format = OutputFormat::kTable;
  KeyChoice key;
};

// show's line in the command table.
extern const CommandEntry kShowCommand;

// Prints each asked position (all four when none is named) as a table, JSON
// or CSV; exit status 1 when a position asked for by number cannot be read.
int RunShow(const ShowRequest& request, CommandContext& context);

}  // namespace tamberlyx
