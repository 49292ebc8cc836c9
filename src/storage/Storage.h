#pragma once

#include "storage/FileSystem.h"
#include "storage/Machine.h"
#include "storage/StatePlace.h"

namespace tamberlyx {

// What a save reaches beyond the game's files: the disk, the machine it runs
// on, and the place of the user's state, each an interface of its own.
struct Storage {
  FileSystem& files;
  Machine& machine;
  StatePlace& state;
};

}  // namespace tamberlyx
