#pragma once

#include "console/ConsoleHost.h"

namespace tamberlyx {

// A host that takes frames and keys and does nothing with them.
class NullHost : public ConsoleHost {
 public:
  void Present(const Screen&, int) override {}
  std::optional<KeyString> ReadKey(bool) override { return KeyString("k"); }
};

}  // namespace tamberlyx
