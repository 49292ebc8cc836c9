#pragma once

#include "platform/posix/PosixFileSystem.h"

namespace tamberlyx::platform {

// The web build's tests run in node, where Emscripten's POSIX calls reach the
// real disk: the disk of the portable tests is the POSIX file system.
using Files = PosixFileSystem;

}  // namespace tamberlyx::platform
