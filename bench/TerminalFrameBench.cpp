#define NCURSES_WIDECHAR 1

#include <benchmark/benchmark.h>
#include <curses.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <thread>

#include "NullHost.h"
#include "attributes/AttributeCodec.h"
#include "attributes/AttributeTable.h"
#include "console/Console.h"
#include "console/Cp437.h"
#include "platform/posix/TerminalHost.h"
#include "support/EveryCellDrawing.h"

namespace tamberlyx {
namespace {

// An 80x25 pseudo-terminal whose far side a thread reads and throws away,
// as a terminal emulator would take what the program writes.
class DrainedTerminal {
 public:
  DrainedTerminal() {
    winsize size{25, 80, 0, 0};
    openpty(&master_, &slave_, nullptr, nullptr, &size);
    input_ = fdopen(slave_, "r");
    output_ = fdopen(dup(slave_), "w");
    reader_ = std::thread([fd = master_] {
      char buffer[65536];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }

  ~DrainedTerminal() {
    std::fclose(input_);
    std::fclose(output_);
    reader_.join();
    close(master_);
  }

  TerminalDevice Device() const { return {input_, output_, "xterm-256color"}; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  std::thread reader_;
};

// The attribute editor's screen with `entry` typed into the number field.
Screen EditorScreen(const ByteString& entry) {
  EditorState state;
  for (int i = 0; i < kAttributeCount; ++i) state.AttributeNames[i] = ByteString(AttributeNameTable[i]);
  state.FileImage.assign(400, '\x5a');
  state.KeySeed = 90;
  DecodeAttributes(state);
  Screen screen;
  NullHost host;
  Console console(screen, host);
  ShowAttributeTable(state, console);
  console.PrintLine("");
  console.PrintLine("Edit Attribute");
  console.PrintText("Enter a new value for Strength [ 22 ]: ");
  const int column = console.CursorColumn();
  console.PrintText(entry);
  console.MoveCursor(console.CursorRow(), column + static_cast<int>(entry.size()), true);
  return screen;
}

Screen MenuScreen() {
  Screen screen;
  for (int row = 1; row <= 24; ++row) {
    std::string line(1, ' ');
    line += std::to_string(row);
    line += " - a position described at some length, row after row";
    screen.PrintItem(line);
    screen.EndLine();
  }
  return screen;
}

// Presents `first` and `second` in turn, as a session alternates frames.
void PresentInTurn(benchmark::State& bench, const Screen& first, const Screen& second) {
  setenv("LC_ALL", "C.UTF-8", 1);
  DrainedTerminal terminal;
  std::string error;
  auto host = TerminalHost::Open(terminal.Device(), error);
  if (!host) {
    bench.SkipWithError(error.c_str());
    return;
  }
  bool turn = false;
  for (auto _ : bench) {
    host->Present(turn ? first : second, 0);
    turn = !turn;
  }
  host->Close(Screen());
}

// A key typed into the number field: one row and the cursor change.
void BM_TerminalFrameOneRowChanged(benchmark::State& bench) {
  PresentInTurn(bench, EditorScreen("3"), EditorScreen("30"));
}
BENCHMARK(BM_TerminalFrameOneRowChanged);

// A new screen: every row changes.
void BM_TerminalFrameEveryRowChanged(benchmark::State& bench) {
  PresentInTurn(bench, EditorScreen(""), MenuScreen());
}
BENCHMARK(BM_TerminalFrameEveryRowChanged);

// The same frame again: nothing changes.
void BM_TerminalFrameUnchanged(benchmark::State& bench) {
  const Screen screen = EditorScreen("3");
  PresentInTurn(bench, screen, screen);
}
BENCHMARK(BM_TerminalFrameUnchanged);

void BM_TerminalFrameEveryCellRebuilt(benchmark::State& bench) {
  setenv("LC_ALL", "C.UTF-8", 1);
  DrainedTerminal terminal;
  std::string error;
  auto host = TerminalHost::Open(terminal.Device(), error);
  if (!host) {
    bench.SkipWithError(error.c_str());
    return;
  }
  const Screen screens[2] = {EditorScreen("3"), EditorScreen("30")};
  bool turn = false;
  for (auto _ : bench) {
    testing::DrawEveryCell(screens[turn]);
    turn = !turn;
  }
  host->Close(Screen());
}
BENCHMARK(BM_TerminalFrameEveryCellRebuilt);

}  // namespace
}  // namespace tamberlyx
