#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/FileSystem.h"

namespace tamberlyx {

// What Tab makes of a folder path being typed.
struct FolderCompletion {
  std::string text;                  // the path, completed as far as every folder that fits agrees
  std::vector<std::string> choices;  // when it went no further and more than one fits: their names, in byte order
};

// Completes the last name of `typed` (a path; "~" at its start is `home`,
// a relative one starts at the current folder) with the folders of the
// folder before it whose names begin with it ("." names only when it
// begins with "."): one folder gives its name and "/", several their
// common beginning, or their names when that adds nothing.
FolderCompletion CompleteFolderPath(FileSystem& files, const std::string& typed, const std::string& home);

// `typed` with "~" at its start written as `home`.
std::string ExpandHome(const std::string& typed, const std::string& home);

// Asks on the terminal of standard input and standard error for the path of
// the game's folder, a line with Tab completing folder names; nullopt when
// the player ends with Esc, an empty line or the input's end. Ctrl+C gives
// the terminal back and ends the program as SIGINT does.
std::optional<std::string> AskTypedFolder(FileSystem& files, const std::string& home);

// Asks `question` (one line, wrapped to the terminal's width) on the
// terminal of standard input and standard error and waits for Y or N (in
// either case), written after it; true for Y. Esc and the input's end
// answer N; Ctrl+C ends the program as AskTypedFolder's does.
bool AskYesOrNoOnTerminal(const std::string& question);

}  // namespace tamberlyx
