#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "console/LocaleGlyphs.h"
#include "platform/web/WebConsoleHost.h"
#include "platform/web/WebFileSystem.h"
#include "platform/web/WebMachine.h"
#include "storage/FolderAnswer.h"
#include "text/ProgramTexts.h"

namespace tamberlyx::platform {

// What main needs of a browser page: the page's screen, the game folder the
// player opened, and how a run starts and ends.
using Host = WebConsoleHost;
using Files = WebFileSystem;
using ThisMachine = WebMachine;
using State = WebStatePlace;

// The page is given the game folder: it never looks for one.
inline constexpr std::nullptr_t kFindGame = nullptr;

// The command line's texts: the page runs the program with no arguments, so
// only a refusal of the folder reaches the player; the guide is the page's
// own help, and the licence comes in the zip.
inline constexpr PlatformTexts kTexts = {
    .example_folder = "\"GOG Games/UnderWorld\"",
    .more_options = "",
    .documents = "The keys and files are described in the help below the screen.\n",
    .licence = "the LICENSE file that comes with the page",
    .ways_forward = "",
    .slash_question_helps = false,
    .double_quotes_only = false,
};

// Readies a run before the command line is read; the page has already
// opened the game folder, and the program has no arguments there.
class Start {
 public:
  Start(int& /*argc*/, char**& /*argv*/) {}
};

// The page's screen is the only console, and the commands never run there.
inline std::optional<bool> WriteToConsole(std::FILE* /*stream*/, const std::string& /*text*/) { return std::nullopt; }

// The page shows the messages as its own text, which the browser wraps.
inline constexpr std::optional<bool> (*kMessageWriter)(std::FILE*, const std::string&) = nullptr;

// The page asked for the folder before the run: a folder that is not the
// game's is refused.
inline FolderAnswer AskForGameFolder(const std::string& /*refusal*/, const std::string& /*start_folder*/) {
  return {};
}

// A page's text is UTF-8.
inline constexpr GlyphCharset kCommandGlyphs = GlyphCharset::kUtf8;

// Readies the run for its saves; a page has no file size limit signal.
inline void PrepareForSaves() {}

// Tells the page that Ctrl+C ended the run, for it to say so in words;
// the exit status as a POSIX shell reports it.
inline int EndByStopSignal(int stop_signal) {
  SayEndedByStop(kEndedByCtrlC);
  return 128 + stop_signal;
}

}  // namespace tamberlyx::platform
