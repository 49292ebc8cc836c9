#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamberlyx {

// Who a process is, as a lock file names its holder: the machine, the
// machine's current boot, the process's number and when it started.
struct ProcessName {
  std::string machine;
  std::string boot;
  long process = 0;
  long long started = 0;  // the system's own count (clock ticks since boot, or a file time); 0: not known
};

// Another program that uses a folder of the game: it holds a file in it
// open, or it is DOSBox standing in it.
struct ProcessUsing {
  long process = 0;          // its number; 0 where the system names none (another tab of the page)
  std::string command;       // its command's name as the system gives it ("dosbox")
  bool holds_files = false;  // it has a file in the folder open (else: DOSBox stands in the folder)
};

// The machine the program runs on, as the save's lock and the look for the
// running game see it.
class Machine {
 public:
  virtual ~Machine() = default;

  // This process, as a lock file names it.
  virtual ProcessName ThisProcess() = 0;

  // A number from the system's source of randomness, which no other process
  // can guess or repeat, for the names and tokens of a save.
  virtual std::uint64_t RandomNumber() = 0;

  // False only when the process numbered `process` is known to be gone from
  // this machine since its current boot, or to be another process than the
  // one that started at `started` (0: not known, the number alone counts).
  virtual bool ProcessRuns(long process, long long started) = 0;

  // The other programs that hold a file below the folder at absolute host
  // path `folder` open, or are DOSBox with their current folder inside it;
  // this program's own runs and the processes it was started from never
  // count. Empty where the system cannot tell.
  virtual std::vector<ProcessUsing> ProcessesUsing(const std::string& folder) = 0;

  // Those of ProcessesUsing that hold a file below `folder` open, which a
  // system may find without the look at where each process stands.
  virtual std::vector<ProcessUsing> ProcessesHolding(const std::string& folder) {
    std::vector<ProcessUsing> holders = ProcessesUsing(folder);
    std::erase_if(holders, [](const ProcessUsing& user) { return !user.holds_files; });
    return holders;
  }
};

}  // namespace tamberlyx
