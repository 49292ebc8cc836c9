#pragma once

#include "Platform.h"

namespace tamberlyx::testing {

// The real disk of the platform the tests run on.
using HostFileSystem = platform::Files;

}  // namespace tamberlyx::testing
