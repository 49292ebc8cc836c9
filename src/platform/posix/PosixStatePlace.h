#pragma once

#include <string>

#include "storage/StatePlace.h"

namespace tamberlyx {

// The home folder of the user whose state this process keeps (the one who
// ran sudo, when root was run so and that user's home is theirs), or ""
// when the environment names none.
std::string PosixHomeFolder();

// $XDG_STATE_HOME/tamberlyx, else ~/.local/state/tamberlyx. Run as root by
// sudo, the state of the user who ran it, in their home, when that home
// exists and is theirs; run as root with a HOME owned by another user, that
// user's; what is made there is given to that user.
class PosixStatePlace : public StatePlace {
 public:
  std::string Folder() override;
  std::string Home() override;
  int GiveToOwner(const std::string& path) override;
  std::string Remark() override;
};

}  // namespace tamberlyx
