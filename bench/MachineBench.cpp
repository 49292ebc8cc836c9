#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "platform/posix/PosixMachine.h"

namespace tamberlyx {
namespace {

// The processes of this machine, as /proc lists them.
double ProcessCount() {
  double count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) ++count;
  }
  return count;
}

// The look for the running game that the menu makes on each drawing and a
// save makes before it changes anything: every process of this machine that
// this user may look into, for a folder none of them uses.
void BM_LookForTheRunningGame(benchmark::State& bench) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tamberlyx-bench-game";
  std::filesystem::create_directories(folder / "SAVE1");
  PosixMachine machine;
  for (auto _ : bench) benchmark::DoNotOptimize(machine.ProcessesUsing((folder / "SAVE1").string()));
  bench.counters["processes"] = ProcessCount();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LookForTheRunningGame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tamberlyx
