#include "platform/web/WebConsoleHost.h"

#include <emscripten.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

#include "console/Cp437.h"
#include "platform/web/WebKeys.h"

namespace tamberlyx {

namespace {

// What the page's key queue holds for Ctrl+C, and for no key waiting.
constexpr int kStopKey = -2;
constexpr int kNoKey = -1;

// The formatter would take the JavaScript in these macros for C++.
// clang-format off
// The page's side of the console is `Module.page.screen` (screen.js).
EM_JS(int, web_screen_open, (), { return Module.page && Module.page.screen ? 1 : 0; });
EM_JS(void, web_draw_row, (int row, const char* text), { Module.page.screen.drawRow(row, UTF8ToString(text)); });
EM_JS(void, web_place_cursor, (int row, int column, int visible), {
  Module.page.screen.placeCursor(row, column, visible != 0);
});
EM_JS(void, web_ring_bell, (int count), { Module.page.screen.ringBell(count); });
EM_JS(int, web_take_key, (), { return Module.page.screen.takeKey(); });
EM_ASYNC_JS(int, web_wait_key, (), { return await Module.page.screen.waitKey(); });
EM_JS(void, web_screen_close, (), { Module.page.screen.close(); });
EM_JS(void, web_offer_keys, (const char* keys, int size), {
  Module.page.screen.offerKeys(Array.from(HEAPU8.subarray(keys, keys + size)));
});
EM_JS(void, web_hold_unsaved_edit, (int held), { Module.page.screen.holdUnsavedEdit(held !== 0); });
EM_JS(void, web_say_end, (const char* words), { Module.page.endWords = UTF8ToString(words); });
// The run's end with `status`, which the page takes in place of main's
// return; the program waits here for good.
EM_ASYNC_JS(void, web_end_run, (int status), {
  Module.page.endRun(status);
  await new Promise(() => {});
});
// clang-format on

// The key the page's queue holds as a number: a byte, 256 + a scan code for
// a key without a character code, or kStopKey.
KeyString KeyFromNumber(int number) {
  if (number >= 256) return KeyString(1, '\0') + static_cast<char>(number - 256);
  return KeyString(1, static_cast<char>(number));
}

}  // namespace

std::unique_ptr<WebConsoleHost> WebConsoleHost::Open(std::string& error) {
  if (!web_screen_open()) {
    error = "tamberlyx: this page has no screen to draw on.";
    return nullptr;
  }
  return std::unique_ptr<WebConsoleHost>(new WebConsoleHost());
}

WebConsoleHost::~WebConsoleHost() { Close(Shown()); }

// Sends the whole of `row`, whichever of its columns changed.
void WebConsoleHost::DrawCells(const Screen& screen, int row, ColumnSpan /*span*/) {
  std::string text;
  for (std::uint8_t byte : screen.RowCells(row)) text += Cp437Utf8(byte);
  web_draw_row(row, text.c_str());
}

void WebConsoleHost::FinishFrame(const Screen& screen) {
  web_place_cursor(screen.DrawRow(), screen.DrawColumn(), screen.CursorVisible() ? 1 : 0);
}

void WebConsoleHost::OfferKeys(AskedKeys asked) {
  const std::string_view keys = KeysAsked(asked);
  web_offer_keys(keys.data(), static_cast<int>(keys.size()));
}

void WebConsoleHost::HoldUnsavedEdit(bool held) { web_hold_unsaved_edit(held ? 1 : 0); }

void SayEndedByStop(const char* words) { web_say_end(words); }

void WebConsoleHost::RingBells(int beeps) {
  if (beeps > 0) web_ring_bell(beeps);
}

int WebConsoleHost::RunSession(const std::function<int()>& screens, const std::function<int(int, int)>& end) {
  end_ = end;
  return end(screens(), 0);
}

void WebConsoleHost::EndAtStop() {
  const ConsoleClosed stop{SIGINT};
  web_end_run(end_(stop.status, stop.signal));
  std::abort();
}

bool WebConsoleHost::ReadInput(bool wait) {
  int number = web_take_key();
  if (number == kNoKey && wait) number = web_wait_key();
  if (number == kStopKey) EndAtStop();
  if (number == kNoKey) return false;
  WaitingKeys().push_back(KeyFromNumber(number));
  return true;
}

// The page stays the program's screen: nothing to give back before the last
// rows are shown.
void WebConsoleHost::GiveBack() {}

void WebConsoleHost::ShowAfterExit(const Screen& last) {
  for (int row = 1; row <= Screen::kRows; ++row) DrawCells(last, row, {0, Screen::kColumns});
  web_screen_close();
}

}  // namespace tamberlyx

// Called by the page for each keydown: what to do with it, as a number:
// -1 the browser's key, -2 Ctrl+C, else the key as the queue holds it (see
// KeyFromNumber), plus 65536 when the browser keeps its shortcut too. `flags`
// holds Shift 1, Ctrl 2, Alt 4, the system key 8 and AltGr 16.
extern "C" EMSCRIPTEN_KEEPALIVE int tamberlyx_read_key(const char* key, const char* code, int flags) {
  using tamberlyx::BrowserKey;
  const tamberlyx::BrowserKeyEvent event{
      key, code, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0, (flags & 16) != 0};
  const BrowserKey read = tamberlyx::ReadBrowserKey(event);
  switch (read.action) {
    case BrowserKey::Action::kBrowser: return -1;
    case BrowserKey::Action::kStop: return -2;
    case BrowserKey::Action::kProgram:
    case BrowserKey::Action::kShared: break;
  }
  const int number =
      read.key.size() == 2 ? 256 + static_cast<unsigned char>(read.key[1]) : static_cast<unsigned char>(read.key[0]);
  return read.action == BrowserKey::Action::kShared ? number + 65536 : number;
}
