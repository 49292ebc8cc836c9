#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/Machine.h"

namespace tamberlyx {

// The field numbered `field` (3 or more, as proc(5) counts them) of a
// /proc/PID/stat line, read after the command's name whatever that holds; 0
// where the line has no such number.
long long StatField(std::string_view stat, int field);

// The machine as POSIX calls tell it, and on Linux /proc: where there is no
// /proc (macOS, the BSDs) no boot or start time is known and no process is
// found using a folder.
class PosixMachine : public Machine {
 public:
  ProcessName ThisProcess() override;
  std::uint64_t RandomNumber() override;
  bool ProcessRuns(long process, long long started) override;
  std::vector<ProcessUsing> ProcessesUsing(const std::string& folder) override;
  std::vector<ProcessUsing> ProcessesHolding(const std::string& folder) override;

 private:
  // The look of both: each process of /proc, with `holders_only` its open files alone.
  static std::vector<ProcessUsing> Look(const std::string& folder, bool holders_only);
};

}  // namespace tamberlyx
