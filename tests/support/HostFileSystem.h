#pragma once

#ifdef _WIN32
#include "storage/WindowsFileSystem.h"
#else
#include "storage/PosixFileSystem.h"
#endif

namespace tamberlyx::testing {

// The real disk of the platform the tests run on.
#ifdef _WIN32
using HostFileSystem = WindowsFileSystem;
#else
using HostFileSystem = PosixFileSystem;
#endif

}  // namespace tamberlyx::testing
