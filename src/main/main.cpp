#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform.h"
#include "console/Console.h"
#include "console/Screen.h"
#include "main/CommandLine.h"
#include "main/CommandOutput.h"
#include "main/FoundGame.h"
#include "storage/Storage.h"
#include "text/ProgramTexts.h"

namespace {

// The end of a run of the screens, however they ended (`stop_signal` when a
// stop ended them, else 0): the console given back, the lines after the
// screens, and the run's exit status.
int EndRun(tamberlyx::platform::Host& host, const tamberlyx::Screen& screen, const std::string& after_exit,
           const std::vector<tamberlyx::SavedPosition>& saved, int status, int stop_signal) {
  host.Close(screen);
  if (!after_exit.empty()) tamberlyx::WriteMessage(stderr, after_exit + "\n");
  const std::vector<std::string> summary = tamberlyx::SaveSummaryLines(saved);
  for (const std::string& line : summary) tamberlyx::WriteMessage(stderr, line + "\n");
  // Every host reports Ctrl+C as SIGINT; the screen left readable may show
  // an edit that was never saved.
  if (stop_signal == SIGINT) tamberlyx::WriteMessage(stderr, std::string(tamberlyx::kEndedByCtrlC) + "\n");
  if (stop_signal != 0) return tamberlyx::platform::EndByStopSignal(stop_signal);
  if (!summary.empty()) tamberlyx::HoldWindowWhereAsked(stdin, stderr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const tamberlyx::platform::Start start(argc, argv);
  tamberlyx::platform::Files files;
  tamberlyx::platform::ThisMachine machine;
  tamberlyx::platform::State state;
  const tamberlyx::Storage storage{files, machine, state};
  tamberlyx::UseMessageWriter(tamberlyx::platform::kMessageWriter);
  tamberlyx::platform::PrepareForSaves();
  const tamberlyx::StartDecision decision = tamberlyx::ReadCommandLine(
      std::vector<std::string>(argv + 1, argv + argc), tamberlyx::platform::kTexts, storage, stdout, stderr,
      tamberlyx::platform::WriteToConsole, tamberlyx::platform::kCommandGlyphs, tamberlyx::platform::kFindGame,
      tamberlyx::platform::AskForGameFolder);
  if (!decision.open_screens) return decision.exit_status;

  std::string error;
  std::unique_ptr<tamberlyx::platform::Host> host = tamberlyx::platform::Host::Open(error);
  if (!host) {
    tamberlyx::WriteMessage(stderr, error + "\n");
    return 1;
  }
  tamberlyx::Screen screen;
  tamberlyx::Console console(screen, *host);
  std::string after_exit;
  std::vector<tamberlyx::SavedPosition> saved;
  return host->RunSession(
      [&] { return tamberlyx::RunScreens(console, storage, decision.found, after_exit, &saved); },
      [&](int status, int stop_signal) { return EndRun(*host, screen, after_exit, saved, status, stop_signal); });
}
