#pragma once

#include <clocale>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "console/LocaleGlyphs.h"
#include "console/QuotedText.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixFolderChooser.h"
#include "platform/posix/PosixGamePlaces.h"
#include "platform/posix/PosixMachine.h"
#include "platform/posix/PosixStatePlace.h"
#include "platform/posix/TerminalHost.h"
#include "platform/posix/WrappedMessages.h"
#include "text/ProgramTexts.h"

namespace tamberlyx::platform {

// What main needs of a POSIX system: the terminal host, the file system, the
// machine, the state folder, and how the process starts and ends.
using Host = TerminalHost;
using Files = PosixFileSystem;
using ThisMachine = PosixMachine;
using State = PosixStatePlace;

// How the program looks for the game when started outside its folder.
inline constexpr auto kFindGame = &SearchPlacesOf<&PosixGamePlaces>;

// The command line's texts: the manual page and the README that `make
// install` and the package put in place, and a shell that takes both quotes.
inline constexpr PlatformTexts kTexts = {
    .example_folder = "\"GOG Games/UnderWorld\"",
    .more_options = "",
    .documents =
        "The keys and files are described in tamberlyx(6); the player's guide is the\n"
        "README, installed as doc/tamberlyx/README.md.gz.\n",
    .licence = "the LICENSE file, installed as doc/tamberlyx/copyright",
    .ways_forward =
        "Give the game's folder (tamberlyx \"GOG Games/UnderWorld\"), or start tamberlyx in the game's folder.\n",
    .slash_question_helps = false,
    .double_quotes_only = false,
};

// Readies the process before the command line is read: its command line is
// already in the locale's bytes, the commands' glyphs and the names in
// messages follow the locale's character set, as the screens' do (the
// locale set up when the first of them outside printable ASCII is shown),
// and the messages are wrapped to the terminal's width.
class Start {
 public:
  Start(int& /*argc*/, char**& /*argv*/) {
    SetLocaleSetUp([] {
      std::setlocale(LC_CTYPE, "");
      SetTerminalTakesUtf8(LocaleIsUtf8());
    });
    WrapMessagesToTerminal();
  }
};

// A terminal takes the commands' text as it is: nothing is written here.
inline std::optional<bool> WriteToConsole(std::FILE* /*stream*/, const std::string& /*text*/) { return std::nullopt; }

// The messages need no writer of their own: standard error wraps them to the
// terminal's width itself (WrapMessagesToTerminal).
inline constexpr std::optional<bool> (*kMessageWriter)(std::FILE*, const std::string&) = nullptr;

// Where the screens would open outside a game folder, the desktop's folder
// chooser asks for it, else the terminal.
using tamberlyx::AskForGameFolder;

// The commands' glyphs go out in the locale's characters.
inline constexpr GlyphCharset kCommandGlyphs = GlyphCharset::kLocale;

// Readies the process for the saves of the screens and the commands: a file
// size limit makes a save fail with an error instead of ending the program.
inline void PrepareForSaves() { std::signal(SIGXFSZ, SIG_IGN); }

// Ends the process by `stop_signal`, as the signal would have ended it
// without the program's handler; returns an exit status in case it survives.
inline int EndByStopSignal(int stop_signal) {
  std::raise(stop_signal);
  return 128 + stop_signal;
}

}  // namespace tamberlyx::platform
