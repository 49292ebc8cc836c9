/*
 * Times screen drawing and the attribute codec in memory with no terminal, each benchmark building
 * its state before the loop so that set-up stays out of the measurement.
 */
#include <benchmark/benchmark.h>

#include "NullHost.h"
#include "attributes/AttributeCodec.h"
#include "attributes/AttributeTable.h"
#include "console/Console.h"

namespace tamberlyx {
namespace {

EditorState SampleState() {
  EditorState state;
  for (int i = 0; i < kAttributeCount; ++i) state.AttributeNames[i] = ByteString(AttributeNameTable[i]);
  // 0x5a is 90, so the image's first byte agrees with the key seed set below.
  state.FileImage.assign(400, '\x5a');
  state.KeySeed = 90;
  DecodeAttributes(state);
  return state;
}

// One full redraw of an attribute screen in the model: clear and the table.
void BM_AttributeScreenRedraw(benchmark::State& bench) {
  Screen screen;
  NullHost host;
  Console console(screen, host);
  const EditorState state = SampleState();
  for (auto _ : bench) {
    console.ClearScreen();
    ShowAttributeTable(state, console);
    // Reading a cell into DoNotOptimize keeps the compiler from dropping the drawing as unused.
    benchmark::DoNotOptimize(screen.Cell(1, 1));
  }
}
BENCHMARK(BM_AttributeScreenRedraw);

// Printing 80-byte lines that scroll the text area.
void BM_ScrollingLines(benchmark::State& bench) {
  // One screen lasts through all iterations, so lines pile up instead of each meeting a fresh
  // screen.
  Screen screen;
  const ByteString line(80, 'x');
  for (auto _ : bench) {
    screen.PrintItem(line);
    screen.EndLine();
  }
}
BENCHMARK(BM_ScrollingLines);

void BM_DecodeEncode(benchmark::State& bench) {
  // Both directions work on this one state, carried from iteration to iteration.
  EditorState state = SampleState();
  for (auto _ : bench) {
    DecodeAttributes(state);
    EncodeAttributes(state);
    benchmark::DoNotOptimize(state.FileImage.data());
  }
}
BENCHMARK(BM_DecodeEncode);

}  // namespace
}  // namespace tamberlyx
