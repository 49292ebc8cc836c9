#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "storage/Machine.h"
#include "storage/StatePlace.h"
#include "storage/Storage.h"
#include "support/MemoryFileSystem.h"

namespace tamberlyx::testing {

// A machine whose processes a test lays out: `process` is this process as
// a lock file names it; `running` the processes of this machine that run,
// each with its start time (0: none known); `users` what ProcessesUsing
// answers for a folder at or below one of its keys.
class TestMachine : public Machine {
 public:
  ProcessName process{"memory-disk", "boot-1", 100, 5000};
  std::map<long, long long> running{{100, 5000}};
  std::mt19937_64 random_numbers{20261225};
  std::map<std::string, std::vector<ProcessUsing>> users;
  std::vector<std::string> asked;  // every folder ProcessesUsing was asked about

  ProcessName ThisProcess() override { return process; }
  std::uint64_t RandomNumber() override { return random_numbers(); }
  bool ProcessRuns(long number, long long started) override {
    const auto found = running.find(number);
    if (found == running.end()) return false;
    return started == 0 || found->second == 0 || found->second == started;
  }
  std::vector<ProcessUsing> ProcessesUsing(const std::string& folder) override {
    asked.push_back(folder);
    std::vector<ProcessUsing> found;
    for (const auto& [place, programs] : users) {
      if (folder == place || folder.starts_with(place + "/"))
        found.insert(found.end(), programs.begin(), programs.end());
    }
    return found;
  }
};

// A state folder a test names (none unless it does), in a home of its
// choosing; what is made there is given to `owner` on `disk` (-1: no one),
// or through `give` where set.
class TestStatePlace : public StatePlace {
 public:
  std::string folder;
  std::string home;
  std::string remark;
  int owner = -1;
  MemoryFileSystem* disk = nullptr;
  std::function<int(const std::string& path)> give;

  std::string Folder() override { return folder; }
  std::string Home() override { return home; }
  int GiveToOwner(const std::string& path) override {
    if (give) return give(path);
    return disk != nullptr ? disk->GiveOwner(path, owner) : 0;
  }
  std::string Remark() override { return remark; }
};

// A disk in memory with a machine and a state folder of its own beside it,
// which a test hands on as the disk or as the whole Storage.
struct MemoryStorage : MemoryFileSystem {
  MemoryStorage() { state.disk = this; }
  MemoryStorage(const MemoryStorage&) = delete;
  MemoryStorage& operator=(const MemoryStorage&) = delete;

  TestMachine machine;
  TestStatePlace state;
  Storage storage{*this, machine, state};

  operator const Storage&() const { return storage; }
};

}  // namespace tamberlyx::testing
