#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/Machine.h"

namespace tamberlyx {

// The machine as Windows tells it: the computer's name, a process's number
// and creation time, the system's random numbers, and the holders of a
// folder's files as a sharing violation and the Restart Manager show them.
class WindowsMachine : public Machine {
 public:
  ProcessName ThisProcess() override;
  std::uint64_t RandomNumber() override;
  bool ProcessRuns(long process, long long started) override;
  std::vector<ProcessUsing> ProcessesUsing(const std::string& folder) override;
};

}  // namespace tamberlyx
