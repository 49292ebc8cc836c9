#pragma once

#include <string>
#include <vector>

#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixMachine.h"
#include "platform/posix/PosixStatePlace.h"

namespace tamberlyx::platform {

// The machine as node sees it: the POSIX machine, except that nothing in
// node can start a program that holds a file of the tests' folders open, so
// no other program uses them. Read through Emscripten, every process's open
// files in /proc cost a call into JavaScript each: minutes for a walk of
// every call of a save on a machine that runs many processes.
class NodeMachine : public PosixMachine {
 public:
  std::vector<ProcessUsing> ProcessesUsing(const std::string& /*folder*/) override { return {}; }
};

// The web build's tests run in node, where Emscripten's POSIX calls reach the
// real disk: the disk of the portable tests is the POSIX file system.
using Files = PosixFileSystem;
using ThisMachine = NodeMachine;
using State = PosixStatePlace;

}  // namespace tamberlyx::platform
