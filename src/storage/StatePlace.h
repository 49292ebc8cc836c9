#pragma once

#include <string>

namespace tamberlyx {

// Where the program keeps this user's state (the history of saves, the last
// game folder used), outside every game folder.
class StatePlace {
 public:
  virtual ~StatePlace() = default;

  // The folder of the program's state, as an absolute host path; "" when
  // the environment names none.
  virtual std::string Folder() = 0;

  // The home folder the state folder lies in, where each folder between the
  // two must be a folder of its own and no link; "" where none is known.
  virtual std::string Home() = 0;

  // Gives `path`, just made in the state folder, to the user whose state it
  // is, where that is not the process's own user (root run in a user's
  // home); 0 or -errno.
  virtual int GiveToOwner(const std::string& path) = 0;

  // One line saying why the state is kept elsewhere than the user who ran
  // the program would look for it; "" when it is where it should be.
  virtual std::string Remark() = 0;
};

}  // namespace tamberlyx
