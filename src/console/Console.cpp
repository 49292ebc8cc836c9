/*
 * Connects the screen buffer to the host: printing changes the buffer, and waiting for a key
 * pushes it out as a frame. AwaitKey parks the key it receives in `waiting_`, where PollKey looks
 * before asking the host.
 */
#include "console/Console.h"

#include <string>

#include "console/QuotedText.h"

namespace tamberlyx {

void Console::ShowTitle(const std::string& title) { host_.ShowTitle(ShowText(title)); }

ByteString FormatNumber(int value) {
  const ByteString sign = value < 0 ? "-" : " ";
  const long magnitude = value < 0 ? -static_cast<long>(value) : value;
  return sign + std::to_string(magnitude) + " ";
}

void Console::PrintLine(const ByteString& text) {
  screen_.PrintItem(text);
  screen_.EndLine();
}

void Console::PrintNumber(int value, bool end_line) {
  screen_.PrintItem(FormatNumber(value));
  if (end_line) screen_.EndLine();
}

KeyCode Console::PollKey() {
  if (waiting_.empty()) {
    if (auto key = host_.ReadKey(false)) return KeyCode::Of(*key);
    return {};
  }
  const KeyCode key = KeyCode::Of(waiting_.front());
  waiting_.pop_front();
  return key;
}

void Console::AwaitKey(AskedKeys asked) {
  // A parked key returns at once, with no new frame, so the queue never holds more than one.
  if (!waiting_.empty()) return;
  host_.OfferKeys(asked);
  PresentFrame();
  if (auto key = host_.ReadKey(true)) waiting_.push_back(std::move(*key));
}

KeyCode Console::WaitKey(AskedKeys asked) {
  for (;;) {
    AwaitKey(asked);
    const KeyCode key = PollKey();
    // A key string that KeyCode::Of cannot map comes back as none, so the wait starts over.
    if (!key.None()) return key;
  }
}

void Console::PresentFrame() {
  const int beeps = screen_.TakeBeeps();
  if (screen_.TakeChanged() || beeps > 0) host_.Present(screen_, beeps);
}

}  // namespace tamberlyx
