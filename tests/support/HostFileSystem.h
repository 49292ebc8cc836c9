#pragma once

#include "Platform.h"

namespace tamberlyx::testing {

// The real disk, machine and state folder of the platform the tests run on.
using HostFileSystem = platform::Files;
using HostMachine = platform::ThisMachine;
using HostStatePlace = platform::State;

}  // namespace tamberlyx::testing
