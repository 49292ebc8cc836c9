#pragma once

#include <optional>
#include <string>

#include "console/AskedKeys.h"
#include "console/Screen.h"
#include "text/ByteString.h"

namespace tamberlyx {

// What the console needs of the place it runs in: a way to show frames and a
// source of key presses. The terminal is one host, a test script another.
class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;

  // Shows `screen` as one frame and sounds `beeps` bells with it.
  virtual void Present(const Screen& screen, int beeps) = 0;

  // Returns the oldest unread key press; when none is waiting, waits for one
  // if `wait`, else returns nullopt. Throws ConsoleClosed when the session ends.
  virtual std::optional<KeyString> ReadKey(bool wait) = 0;

  // Shows `title`, a text with nothing in it that acts, as the title of the
  // window the program runs in, where the place it runs in has one.
  virtual void ShowTitle(const std::string& /*title*/) {}

  // Tells which keys the prompt about to wait takes, before its frame is
  // shown; a host with keys of its own to tap shows those, the others ignore it.
  virtual void OfferKeys(AskedKeys /*asked*/) {}

  // Tells whether an edit is held that no save has written yet, so that a
  // host the user can leave without a word (a page) asks first; the others
  // ignore it.
  virtual void HoldUnsavedEdit(bool /*held*/) {}

  // Gives the place it runs in back as the host found it (modes, cursor,
  // the user's screen), then leaves the rows `last` showed readable there.
  // Safe to call twice; a host that takes nothing over does nothing.
  virtual void Close(const Screen& /*last*/) {}
};

// Thrown by a host's key wait when the session must end before the screens
// do (the terminal went away, a signal asked the program to stop, or the
// user quit at the size notice). Caught by the host's RunSession.
struct ConsoleClosed {
  int signal = 0;  // the stop signal, or 0
  int status = 1;  // the exit status when no signal ended it
};

}  // namespace tamberlyx
