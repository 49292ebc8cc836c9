#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/Screen.h"
#include "console/TerminalHost.h"
#include "main/CommandLine.h"
#include "main/RunEditor.h"
#include "storage/PosixFileSystem.h"

int main(int argc, char** argv) {
  tamberlyx::PosixFileSystem files;
  const tamberlyx::StartDecision start =
      tamberlyx::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), files, stdout, stderr);
  if (!start.run_editor) return start.exit_status;
  // A file size limit makes a save fail with an error, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);

  std::string error;
  std::unique_ptr<tamberlyx::TerminalHost> host = tamberlyx::TerminalHost::Open(error);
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
  if (stop_signal != 0) std::raise(stop_signal);
  return status;
}
