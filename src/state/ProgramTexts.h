#pragma once

namespace tamberlyx {

// Texts that more than one screen, or a screen and a command, print.
inline constexpr const char* kProgramTitle = "Tamberlyx";
inline constexpr const char* kCreditName = "the Tamberlyx developers";
inline constexpr const char* kPressAKey = "Press a Key to Continue...";
inline constexpr const char* kNotReadableText = "PLAYER.DAT does not exist or is corrupted for this save position.";

}  // namespace tamberlyx
