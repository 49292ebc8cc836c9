#pragma once

#include <string>
#include <vector>

#include "storage/Machine.h"
#include "storage/StatePlace.h"

namespace tamberlyx {

// A page is a machine of its own, as far as a lock file can tell: no other
// page can be asked whether it still runs. Another tab of the page with the
// same game folder open is what uses the game's files besides this one.
class WebMachine : public Machine {
 public:
  ProcessName ThisProcess() override;
  std::uint64_t RandomNumber() override;
  bool ProcessRuns(long process, long long started) override;
  std::vector<ProcessUsing> ProcessesUsing(const std::string& folder) override;
};

// The history's folder in the page's own storage (the origin's private file
// system), "page-storage:/Tamberlyx history"; "" where the browser gives the
// page none, so a save keeps no history. No user owns it but the page's.
class WebStatePlace : public StatePlace {
 public:
  std::string Folder() override;
  std::string Home() override { return ""; }
  int GiveToOwner(const std::string& /*path*/) override { return 0; }
  std::string Remark() override { return ""; }
};

}  // namespace tamberlyx
