#include "platform/web/WebMachine.h"

#include <emscripten.h>

#include <cstdlib>
#include <random>

namespace tamberlyx {

namespace {

// The formatter would take the JavaScript in these macros for C++.
// clang-format off
// The folder of the page's own storage that keeps the history, "" where the
// browser gives the page none, in a buffer the caller frees.
EM_JS(char*, web_state_folder, (), {
  const name = Module.page.folder.stateFolder();
  const size = lengthBytesUTF8(name) + 1;
  const buffer = _malloc(size);
  stringToUTF8(name, buffer, size);
  return buffer;
});
// 1 while another tab or window of the page has the game folder that holds
// or is below `folder` open, else 0.
EM_ASYNC_JS(int, web_open_elsewhere, (const char* folder), {
  return await Module.page.folder.openElsewhere(UTF8ToString(folder)) ? 1 : 0;
});
// clang-format on

}  // namespace

ProcessName WebMachine::ThisProcess() {
  static const std::string page = [] {
    std::random_device seed;
    return "browser-page-" + std::to_string(seed()) + std::to_string(seed());
  }();
  return {page, "", 1, 0};
}

std::uint64_t WebMachine::RandomNumber() {
  static std::random_device seed;
  return (static_cast<std::uint64_t>(seed()) << 32) | seed();
}

bool WebMachine::ProcessRuns(long /*process*/, long long /*started*/) { return true; }

std::vector<ProcessUsing> WebMachine::ProcessesUsing(const std::string& folder) {
  if (web_open_elsewhere(folder.c_str()) == 0) return {};
  return {{0, "another tab of this page", true}};
}

std::string WebStatePlace::Folder() {
  char* name = web_state_folder();
  std::string folder = name;
  std::free(name);
  return folder;
}

}  // namespace tamberlyx
