#pragma once

namespace tamberlyx {

// Texts that more than one screen prints.
inline constexpr const char* kProgramTitle = "Tamberlyx";
inline constexpr const char* kCreditName = "the Tamberlyx developers";
inline constexpr const char* kPressAKey = "Press a Key to Continue...";

}  // namespace tamberlyx
