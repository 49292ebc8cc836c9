#pragma once

#include <string_view>

namespace tamberlyx {

// The keys a prompt waits for, so that a host with keys of its own to tap
// (a touch screen's) can show just those.
enum class AskedKeys {
  kAnyKey,     // "Press a Key to Continue..."
  kPosition,   // the position menu: 1 to 4 and Q
  kYesNo,      // Y and N
  kAttribute,  // A to W, and Esc
  kNumber,     // the number field: the digits, Backspace, Enter and Esc
};

// The keys a prompt of `asked` takes, as the bytes they type, in the order a
// host shows them; "" for any key.
std::string_view KeysAsked(AskedKeys asked);

}  // namespace tamberlyx
