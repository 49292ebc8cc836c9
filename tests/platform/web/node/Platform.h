#pragma once

#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixMachine.h"
#include "platform/posix/PosixStatePlace.h"

namespace tamberlyx::platform {

// The web build's tests run in node, where Emscripten's POSIX calls reach the
// real disk: the disk of the portable tests is the POSIX file system.
using Files = PosixFileSystem;
using ThisMachine = PosixMachine;
using State = PosixStatePlace;

}  // namespace tamberlyx::platform
