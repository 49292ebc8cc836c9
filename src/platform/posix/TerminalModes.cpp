/*
 * Turns entries of the terminfo description that curses has loaded into byte sequences for the
 * terminal, with fixed ANSI ones as a fallback for some. SendOwnModes and UndoOwnModes form a pair
 * that remembers nothing: the undo repeats the lookups, so both must run with the same entry
 * loaded.
 */
#include "platform/posix/TerminalModes.h"

#include <curses.h>

#include <cstring>

#include <term.h>

namespace tamberlyx {

namespace {

constexpr int kBlinkingUnderline = 3;
// Bracketed paste, for terminals whose description does not name it (BE, BD)
// but that take ANSI sequences: others ignore a private mode they lack.
constexpr const char* kPasteOn = "\033[?2004h";
constexpr const char* kPasteOff = "\033[?2004l";

const char* PasteOn() {
  if (const char* on = Capability("BE")) return on;
  const char* cup = Capability("cup");
  // A cursor movement that starts with ESC [ is taken as the sign of an ANSI terminal.
  return cup != nullptr && std::strncmp(cup, "\033[", 2) == 0 ? kPasteOn : nullptr;
}

}  // namespace

const char* Capability(const char* name) {
  char* value = tigetstr(name);
  // tigetstr answers -1 for a name that is no string capability and null for one the entry lacks;
  // callers test for nullptr alone.
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

const char* CursorShapeReset() {
  if (Capability("Ss") == nullptr) return nullptr;
  const char* reset = Capability("Se");
  return reset != nullptr ? reset : "\033[0 q";
}

const char* PasteOff() {
  if (const char* off = Capability("BD")) return off;
  return PasteOn() != nullptr ? kPasteOff : nullptr;
}

std::string TitleSequence(const std::string& title) {
  // tigetflag gives -1 for a name that is no flag, hence the test for more than 0.
  const char* start = tigetflag("hs") > 0 ? Capability("tsl") : nullptr;
  if (start == nullptr) start = Capability("TS");
  if (start != nullptr) {
    const char* end = Capability("fsl");
    return std::string(tiparm(start, 0)) + title + (end != nullptr ? end : "\a");
  }
  if (tigetflag("XT") > 0) return "\033]2;" + title + "\a";
  return "";
}

void SendOwnModes(std::FILE* output) {
  if (const char* shape = Capability("Ss")) std::fputs(tiparm(shape, kBlinkingUnderline), output);
  if (const char* on = PasteOn()) std::fputs(on, output);
  if (keypad_xmit != nullptr) std::fputs(keypad_xmit, output);
  std::fflush(output);
}

void UndoOwnModes(std::FILE* output) {
  if (keypad_local != nullptr) std::fputs(keypad_local, output);
  if (const char* off = PasteOff()) std::fputs(off, output);
  if (const char* reset = CursorShapeReset()) std::fputs(reset, output);
  std::fflush(output);
}

}  // namespace tamberlyx
