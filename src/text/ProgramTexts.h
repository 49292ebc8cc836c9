#pragma once

namespace tamberlyx {

// Texts that more than one screen or host, or a screen and a command, print.
inline constexpr const char* kProgramTitle = "Tamberlyx";
inline constexpr const char* kCreditName = "the Tamberlyx developers";
inline constexpr const char* kPressAKey = "Press a Key to Continue...";
inline constexpr const char* kNotReadableText = "PLAYER.DAT does not exist or is corrupted for this save position.";
// Said once the user's screen is back, when Ctrl+C ended the program.
inline constexpr const char* kEndedByCtrlC = "Ended with Ctrl+C; nothing was saved.";

// The hint for a save folder given where the game's folder was asked for,
// when the folder above it cannot be seen.
inline constexpr const char* kChooseFolderAbove = "choose the folder above it, the one that holds SAVE1 to SAVE4";

// The notice a screen smaller than 80x24 shows in place of the program's
// screens, in pieces between which the sizes are put: the size needed, then
// the size now, then how to leave.
inline constexpr const char* kSizeNoticeNeeded = "Tamberlyx needs a window of at least 80 columns and 24 rows;";
inline constexpr const char* kSizeNoticeNow = "this one has";
inline constexpr const char* kSizeNoticeLeave = "Make the window larger, or press Q to quit.";
// The same in short, for a window too small for the notice itself.
inline constexpr const char* kShortSizeNoticeNeeded = "Needs 80x24;";
inline constexpr const char* kShortSizeNoticeNow = "now";
inline constexpr const char* kShortSizeNoticeLeave = "Q quits.";

// What the command line's help and version say and take that differs
// between platforms: their documents, their shell's quotes, their options.
struct PlatformTexts {
  const char* example_folder;            // a game folder whose name has a blank, quoted for the shell
  const char* more_options;              // the help's lines for options only this platform has
  const char* documents;                 // the help's lines that name where the keys and files are described
  const char* licence;                   // where the licence's full text is
  const char* ways_forward;              // the lines that end the refusal when the game was found nowhere
  bool slash_question_helps;             // "/?" asks for the help
  bool double_quotes_only;               // the shell knows no single quotes
  const char* window_name = "terminal";  // what the program runs in, as its users call it
  const char* here = "./";               // the current folder in front of a name, as the shell writes it
};

}  // namespace tamberlyx
