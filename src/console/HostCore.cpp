/*
 * Drives the drawing, key and shutdown sequence for a host, leaving the system calls to virtual
 * methods. Present keeps a copy of the screen so that DrawShown can draw it again without the
 * caller. DrawShown also sets the notice flag, which decides whether ReadKey hands out keys or
 * drops them.
 */
#include "console/HostCore.h"

#include <algorithm>
#include <utility>

#include "console/SizeNotice.h"

namespace tamberlyx {

void HostCore::Present(const Screen& screen, int beeps) {
  shown_ = screen;
  DrawShown();
  RingBells(beeps);
}

void HostCore::DrawShown() {
  const WindowSize window = Window();
  if (window.columns <= 0 || window.rows <= 0) return;
  if (WindowTooSmall(window.columns, window.rows)) {
    DrawNotice(SizeNoticeLines(window.columns, window.rows));
    notice_shown_ = true;
    drawn_.Forget();
    return;
  }
  if (notice_shown_ || window.drawn_lost) {
    BlankWindow();
    notice_shown_ = false;
    drawn_.Forget();
  }
  // In a 24-row window row 25 is not passed to TakeChanged, so it is not recorded as drawn.
  const int rows = std::min(window.rows, static_cast<int>(Screen::kRows));
  for (int row = 1; row <= rows; ++row) {
    const ColumnSpan span = drawn_.TakeChanged(shown_, row);
    if (!span.Empty()) DrawCells(shown_, row, span);
  }
  FinishFrame(shown_);
}

std::optional<KeyString> HostCore::ReadKey(bool wait) {
  for (;;) {
    TakeOutsideEvents();
    if (notice_shown_) DropKeysAtNotice();
    if (!keys_.empty()) {
      KeyString key = std::move(keys_.front());
      keys_.pop_front();
      return key;
    }
    // New input goes round the loop again, so outside events and the size notice are dealt with
    // before a key is handed out.
    if (!ReadInput(wait)) return std::nullopt;
  }
}

// While the size notice shows, Q and Esc end the program; every other key
// is dropped, never kept for a screen the user cannot see.
void HostCore::DropKeysAtNotice() {
  for (const KeyString& key : keys_) {
    if (EndsAtSizeNotice(key)) throw ConsoleClosed{0, 0};
  }
  keys_.clear();
}

int HostCore::RunSession(const std::function<int()>& screens, const std::function<int(int, int)>& end) {
  int status = 1;
  int stop_signal = 0;
  try {
    status = screens();
  } catch (const ConsoleClosed& closed) {
    status = closed.status;
    stop_signal = closed.signal;
  }
  return end(status, stop_signal);
}

void HostCore::Close(const Screen& last) {
  if (closed_) return;
  // Set before the calls below, so a Close made while they run returns at once.
  closed_ = true;
  GiveBack();
  ShowAfterExit(last);
}

std::wstring LastRowsText(const Screen& last, wchar_t (*glyph)(std::uint8_t), std::wstring_view line_end) {
  std::wstring text;
  for (const std::string& line : last.ShownLines()) {
    // Where char is signed, bytes from 0x80 up would be negative without the inner cast.
    for (char byte : line) text += glyph(static_cast<std::uint8_t>(byte));
    text += line_end;
  }
  return text;
}

}  // namespace tamberlyx
