#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/Console.h"
#include "console/Screen.h"
#include "main/RunEditor.h"
#ifdef _WIN32
#include "console/WindowsConsoleHost.h"
#include "console/WindowsConsoleStop.h"
#include "main/WindowsStart.h"
#include "storage/WindowsFileSystem.h"
#else
#include "console/TerminalHost.h"
#include "storage/PosixFileSystem.h"
#endif

#ifndef TAMBERLYX_VERSION
#define TAMBERLYX_VERSION "0"
#endif

namespace {

#ifdef _WIN32
using PlatformHost = tamberlyx::WindowsConsoleHost;
using PlatformFileSystem = tamberlyx::WindowsFileSystem;
#else
using PlatformHost = tamberlyx::TerminalHost;
using PlatformFileSystem = tamberlyx::PosixFileSystem;
#endif

constexpr const char* kUsage = "usage: tamberlyx [--help | --version]";

void PrintHelp() {
  std::printf(
      "%s\n\n"
      "Tamberlyx edits the character of a saved game of UnderWorld (F1.50S).\n"
      "Start it in the game's folder: it lists the save positions save1 to save4,\n"
      "shows the chosen character's attributes and skills, and saves the edited\n"
      "character, keeping the former player.dat as player.old.\n"
      "Folders and files are found in any letter case (SAVE1/PLAYER.DAT).\n",
      kUsage);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  const tamberlyx::WindowsStart windows_start(argc, argv);
#endif
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintHelp();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tamberlyx %s\n", TAMBERLYX_VERSION);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
#ifndef _WIN32
  // A file size limit makes a save fail with an error, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
#endif

  std::string error;
  std::unique_ptr<PlatformHost> host = PlatformHost::Open(error);
  if (!host) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  tamberlyx::Screen screen;
  tamberlyx::Console console(screen, *host);
  PlatformFileSystem files;
  int status = 1;
  int stop_signal = 0;
  try {
    status = tamberlyx::RunEditor(console, files);
  } catch (const tamberlyx::ConsoleClosed& closed) {
    stop_signal = closed.signal;
  }
  host->Close(screen);
#ifdef _WIN32
  if (stop_signal != 0) return tamberlyx::kStoppedExitStatus;
#else
  if (stop_signal != 0) std::raise(stop_signal);
#endif
  return status;
}
