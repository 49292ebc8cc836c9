#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/HostCore.h"
#include "console/Screen.h"

namespace tamberlyx {

// The console in a browser page: draws the host core's frames as rows of
// text in code page 437 glyphs on a screen that always holds all 80x25
// cells, and reads the page's keys as KeyStrings. The key wait gives the
// browser back its thread until a key arrives. The page's stop key (Ctrl+C)
// ends the session in the key wait itself: the program is built without
// C++ exceptions, so no ConsoleClosed unwinds the screens. Closed, the page
// keeps showing the last screen, without the cursor.
class WebConsoleHost final : public HostCore {
 public:
  // Shows the keys `asked` as buttons where the page has a touch screen.
  void OfferKeys(AskedKeys asked) override;
  // Makes leaving the page ask first while `held`.
  void HoldUnsavedEdit(bool held) override;

  // Takes over the page's screen; returns nullptr with `error` set when the
  // page has none.
  static std::unique_ptr<WebConsoleHost> Open(std::string& error);

  // Runs `screens`, then `end` with their exit status and 0; the stop key
  // runs `end` with SIGINT in the key wait and gives the page its result as
  // the run's, the screens left where they waited, never to resume (the
  // page drops a run's program with it).
  int RunSession(const std::function<int()>& screens, const std::function<int(int, int)>& end) override;

  ~WebConsoleHost() override;

 private:
  WebConsoleHost() = default;

  void DrawCells(const Screen& screen, int row, ColumnSpan span) override;
  void FinishFrame(const Screen& screen) override;
  void RingBells(int beeps) override;
  bool ReadInput(bool wait) override;
  void GiveBack() override;
  void ShowAfterExit(const Screen& last) override;

  // Ends the run at the stop key, as RunSession says.
  [[noreturn]] void EndAtStop();

  std::function<int(int, int)> end_;
};

// Tells the page the words its end says in place of the exit status.
void SayEndedByStop(const char* words);

}  // namespace tamberlyx
