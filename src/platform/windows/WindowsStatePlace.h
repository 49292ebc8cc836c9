#pragma once

#include <string>

#include "storage/StatePlace.h"

namespace tamberlyx {

// %LOCALAPPDATA%\Tamberlyx. Files made there take the folder's inherited
// permissions, so nothing is given to anyone.
class WindowsStatePlace : public StatePlace {
 public:
  std::string Folder() override;
  std::string Home() override { return ""; }
  int GiveToOwner(const std::string& /*path*/) override { return 0; }
  std::string Remark() override { return ""; }
};

}  // namespace tamberlyx
