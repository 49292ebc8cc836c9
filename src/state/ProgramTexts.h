#pragma once

namespace tamberlyx {

// Texts that more than one screen prints.
inline constexpr const char* kProgramTitle = "Tamberlyx";
inline constexpr const char* kCreditName = "the Tamberlyx developers";
inline constexpr const char* kPressAKey = "Press a Key to Continue...";

// What the command line's help and version say and take that differs
// between platforms: their documents, their shell's quotes, their options.
struct PlatformTexts {
  const char* example_folder;  // a game folder whose name has a blank, quoted for the shell
  const char* more_options;    // the help's lines for options only this platform has
  const char* documents;       // the help's lines that name where the keys and files are described
  const char* licence;         // where the licence's full text is
  bool slash_question_helps;   // "/?" asks for the help
  bool double_quotes_only;     // the shell knows no single quotes
};

}  // namespace tamberlyx
