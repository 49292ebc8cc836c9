#include "platform/posix/TerminfoKeys.h"

#include <curses.h>

#include <string>

#include "console/KeyCodes.h"

namespace tamberlyx {

namespace {

constexpr Modifiers kShift{true, false, false};

struct CapabilityKey {
  const char* name;
  NamedKey key;
};

const CapabilityKey kCapabilityKeys[] = {
    {"kcuu1", Grey(GreyKey::kUp)},
    {"kcud1", Grey(GreyKey::kDown)},
    {"kcub1", Grey(GreyKey::kLeft)},
    {"kcuf1", Grey(GreyKey::kRight)},
    {"khome", Grey(GreyKey::kHome)},
    {"kend", Grey(GreyKey::kEnd)},
    {"kpp", Grey(GreyKey::kPageUp)},
    {"knp", Grey(GreyKey::kPageDown)},
    {"kich1", Grey(GreyKey::kInsert)},
    {"kdch1", Grey(GreyKey::kDelete)},
    {"kb2", Grey(GreyKey::kCentre)},
    {"kbeg", Grey(GreyKey::kCentre)},
    {"ka1", Grey(GreyKey::kHome)},
    {"ka3", Grey(GreyKey::kPageUp)},
    {"kc1", Grey(GreyKey::kEnd)},
    {"kc3", Grey(GreyKey::kPageDown)},
    {"kcbt", Grey(GreyKey::kTab, kShift)},
    {"kent", Character('\r')},
    {"kri", Grey(GreyKey::kUp, kShift)},
    {"kind", Grey(GreyKey::kDown, kShift)},
    {"kLFT", Grey(GreyKey::kLeft, kShift)},
    {"kRIT", Grey(GreyKey::kRight, kShift)},
    {"kHOM", Grey(GreyKey::kHome, kShift)},
    {"kEND", Grey(GreyKey::kEnd, kShift)},
    {"kIC", Grey(GreyKey::kInsert, kShift)},
    {"kDC", Grey(GreyKey::kDelete, kShift)},
    {"kNXT", Grey(GreyKey::kPageDown, kShift)},
    {"kPRV", Grey(GreyKey::kPageUp, kShift)},
};

// ncurses' extended names of modified keys: the stem and xterm's modifier
// number, kUP5 for Ctrl+Up.
struct ModifiedStem {
  const char* stem;
  GreyKey key;
};

const ModifiedStem kModifiedStems[] = {
    {"kUP", GreyKey::kUp},     {"kDN", GreyKey::kDown},   {"kLFT", GreyKey::kLeft},   {"kRIT", GreyKey::kRight},
    {"kHOM", GreyKey::kHome},  {"kEND", GreyKey::kEnd},   {"kIC", GreyKey::kInsert},  {"kDC", GreyKey::kDelete},
    {"kNXT", GreyKey::kPageDown}, {"kPRV", GreyKey::kPageUp},
};

// xterm's F13 to F63: F1 to F12 with Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
constexpr Modifiers kFunctionKeyGroups[] = {
    {false, false, false}, {true, false, false}, {false, true, false},
    {true, true, false},   {false, false, true}, {true, false, true},
};
constexpr int kFunctionKeyCount = 63;

void AddCapability(const std::string& name, const NamedKey& key, std::vector<KnownSequence>& known) {
  const char* value = tigetstr(name.c_str());
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  // Single bytes (Backspace as ^H or ^?) are characters, not sequences.
  if (value[0] != '\033' || value[1] == '\0') return;
  known.push_back({value, key});
}

}  // namespace

std::vector<KnownSequence> TerminfoKeySequences() {
  std::vector<KnownSequence> known;
  for (const CapabilityKey& entry : kCapabilityKeys) AddCapability(entry.name, entry.key, known);
  for (const ModifiedStem& entry : kModifiedStems) {
    for (int modifier = 2; modifier <= 8; ++modifier) {
      AddCapability(entry.stem + std::to_string(modifier), Grey(entry.key, XtermModifiers(modifier)), known);
    }
  }
  for (int number = 1; number <= kFunctionKeyCount; ++number) {
    const Modifiers modifiers = kFunctionKeyGroups[(number - 1) / 12];
    AddCapability("kf" + std::to_string(number), Function((number - 1) % 12 + 1, modifiers), known);
  }
  return known;
}

}  // namespace tamberlyx
