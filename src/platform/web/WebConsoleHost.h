#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/ConsoleHost.h"
#include "console/FrameDiff.h"
#include "console/Screen.h"

namespace tamberlyx {

// The console in a browser page: draws the 80x25 model as rows of text in
// code page 437 glyphs, only the rows that changed, and reads the page's
// keys as KeyStrings. The key wait gives the browser back its thread until a
// key arrives.
class WebConsoleHost : public ConsoleHost {
 public:
  // Takes over the page's screen; returns nullptr with `error` set when the
  // page has none.
  static std::unique_ptr<WebConsoleHost> Open(std::string& error);

  void Present(const Screen& screen, int beeps) override;
  std::optional<KeyString> ReadKey(bool wait) override;

  // Draws `last` once more, so that the page keeps showing it, and gives the
  // keys back to the browser. Safe to call twice.
  void Close(const Screen& last);

 private:
  WebConsoleHost() = default;

  FrameDiff drawn_;
  bool closed_ = false;
};

}  // namespace tamberlyx
