#pragma once

#include <string>
#include <vector>

#include "storage/Storage.h"
#include "support/FaultyFileSystem.h"
#include "support/HostFileSystem.h"
#include "support/TestMachine.h"

namespace tamberlyx::testing {

// The real machine, but for the look at the other programs that use the
// game's folders, which finds none: the disk's tests walk thousands of
// saves, and each look reads every process of the machine. The look is
// tested on its own, with real processes.
class MachineWithoutPlayers : public HostMachine {
 public:
  std::vector<ProcessUsing> ProcessesUsing(const std::string& /*folder*/) override { return {}; }
  std::vector<ProcessUsing> ProcessesHolding(const std::string& /*folder*/) override { return {}; }
};

// That machine, for the tests that save on a disk of their own.
inline MachineWithoutPlayers& TheHostMachine() {
  static MachineWithoutPlayers machine;
  return machine;
}

// The real disk, machine and state folder, handed on as the disk or as the
// whole Storage.
struct HostStorage : HostFileSystem {
  HostMachine machine;
  HostStatePlace state;
  Storage storage{*this, machine, state};

  operator const Storage&() const { return storage; }
};

// The real disk with faults on demand, the real machine, and a state folder
// the test names (none unless it does) whose owner is given as the real
// one gives it, a call that can fail too.
struct FaultyStorage : FaultyFileSystem {
  FaultyStorage() {
    state.give = [this](const std::string& path) { return GiveToStateOwner(path); };
  }
  FaultyStorage(const FaultyStorage&) = delete;
  FaultyStorage& operator=(const FaultyStorage&) = delete;

  MachineWithoutPlayers machine;
  TestStatePlace state;
  Storage storage{*this, machine, state};

  operator const Storage&() const { return storage; }
};

}  // namespace tamberlyx::testing
