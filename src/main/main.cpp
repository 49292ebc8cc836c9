#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/Screen.h"
#include "main/CommandLine.h"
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

namespace {

#ifdef _WIN32
using PlatformHost = tamberlyx::WindowsConsoleHost;
using PlatformFileSystem = tamberlyx::WindowsFileSystem;
#else
using PlatformHost = tamberlyx::TerminalHost;
using PlatformFileSystem = tamberlyx::PosixFileSystem;
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  const tamberlyx::WindowsStart windows_start(argc, argv);
#endif
#ifndef _WIN32
  // A file size limit makes a save fail with an error, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  PlatformFileSystem files;
  const tamberlyx::StartDecision start =
      tamberlyx::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), files, stdout, stderr);
  if (!start.run_editor) return start.exit_status;

  std::string error;
  std::unique_ptr<PlatformHost> host = PlatformHost::Open(error);
  if (!host) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  tamberlyx::Screen screen;
  tamberlyx::Console console(screen, *host);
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
