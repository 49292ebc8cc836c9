#include "platform/posix/TerminfoKeys.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/KeyCodes.h"

namespace tamberlyx {

namespace {

constexpr Modifiers kShift{true, false, false};

struct CapabilityKey {
  const char* name;
  NamedKey key;
};

// The key capabilities the PC keyboard has a key for, sorted by name.
const CapabilityKey kCapabilityKeys[] = {
    {"kDC", Grey(GreyKey::kDelete, kShift)},
    {"kEND", Grey(GreyKey::kEnd, kShift)},
    {"kHOM", Grey(GreyKey::kHome, kShift)},
    {"kIC", Grey(GreyKey::kInsert, kShift)},
    {"kLFT", Grey(GreyKey::kLeft, kShift)},
    {"kNXT", Grey(GreyKey::kPageDown, kShift)},
    {"kPRV", Grey(GreyKey::kPageUp, kShift)},
    {"kRIT", Grey(GreyKey::kRight, kShift)},
    {"ka1", Grey(GreyKey::kHome)},
    {"ka3", Grey(GreyKey::kPageUp)},
    {"kb2", Grey(GreyKey::kCentre)},
    {"kbeg", Grey(GreyKey::kCentre)},
    {"kbs", Character('\b')},
    {"kc1", Grey(GreyKey::kEnd)},
    {"kc3", Grey(GreyKey::kPageDown)},
    {"kcbt", Grey(GreyKey::kTab, kShift)},
    {"kcub1", Grey(GreyKey::kLeft)},
    {"kcud1", Grey(GreyKey::kDown)},
    {"kcuf1", Grey(GreyKey::kRight)},
    {"kcuu1", Grey(GreyKey::kUp)},
    {"kdch1", Grey(GreyKey::kDelete)},
    {"kend", Grey(GreyKey::kEnd)},
    {"kent", Character('\r')},
    {"khome", Grey(GreyKey::kHome)},
    {"kich1", Grey(GreyKey::kInsert)},
    {"kind", Grey(GreyKey::kDown, kShift)},
    {"knp", Grey(GreyKey::kPageDown)},
    {"kpADD", Character('+')},
    {"kpCMA", Character(',')},
    {"kpDIV", Character('/')},
    {"kpDOT", Character('.')},
    {"kpMUL", Character('*')},
    {"kpSUB", Character('-')},
    {"kpZRO", Character('0')},
    {"kpp", Grey(GreyKey::kPageUp)},
    {"kri", Grey(GreyKey::kUp, kShift)},
};

// ncurses' extended names of modified keys: the stem and xterm's modifier
// number, kUP5 for Ctrl+Up.
struct ModifiedStem {
  const char* stem;
  GreyKey key;
};

const ModifiedStem kModifiedStems[] = {
    {"kUP", GreyKey::kUp},        {"kDN", GreyKey::kDown},    {"kLFT", GreyKey::kLeft},  {"kRIT", GreyKey::kRight},
    {"kHOM", GreyKey::kHome},     {"kEND", GreyKey::kEnd},    {"kIC", GreyKey::kInsert}, {"kDC", GreyKey::kDelete},
    {"kNXT", GreyKey::kPageDown}, {"kPRV", GreyKey::kPageUp},
};

// xterm's F13 to F63: F1 to F12 with Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
constexpr Modifiers kFunctionKeyGroups[] = {
    {false, false, false}, {true, false, false}, {false, true, false},
    {true, true, false},   {false, false, true}, {true, false, true},
};
constexpr int kFunctionKeyCount = 63;

// The number that ends `name` after `stem` (kf12, kUP5), or 0.
int NumberAfter(std::string_view name, std::string_view stem) {
  if (name.size() <= stem.size() || name.substr(0, stem.size()) != stem) return 0;
  int number = 0;
  for (char digit : name.substr(stem.size())) {
    if (digit < '0' || digit > '9' || number > kFunctionKeyCount) return 0;
    number = number * 10 + (digit - '0');
  }
  return number;
}

// The key a capability names; NoKey for the keys the PC keyboard lacks.
NamedKey KeyOfCapability(std::string_view name) {
  const auto* found = std::lower_bound(
      std::begin(kCapabilityKeys), std::end(kCapabilityKeys), name,
      [](const CapabilityKey& entry, std::string_view wanted) { return std::string_view(entry.name) < wanted; });
  if (found != std::end(kCapabilityKeys) && found->name == name) return found->key;
  if (const int number = NumberAfter(name, "kf"); number >= 1 && number <= kFunctionKeyCount) {
    return Function((number - 1) % 12 + 1, kFunctionKeyGroups[(number - 1) / 12]);
  }
  for (const ModifiedStem& entry : kModifiedStems) {
    if (const int modifier = NumberAfter(name, entry.stem); modifier >= 2 && modifier <= 8) {
      return Grey(entry.key, XtermModifiers(modifier));
    }
  }
  return NoKey();
}

// Key capabilities that are a key's sequence. A single printable character
// or a lone ESC is the character itself, typed; the mouse's is the start of
// a report, not a key.
bool IsKeySequence(std::string_view name, const char* value) {
  if (name.size() < 2 || name[0] != 'k' || name == "kmous") return false;
  if (value == nullptr || value == reinterpret_cast<const char*>(-1) || value[0] == '\0') return false;
  if (value[1] != '\0') return true;
  const auto byte = static_cast<unsigned char>(value[0]);
  return byte != 27 && (byte < 0x20 || byte > 0x7E);
}

}  // namespace

std::vector<KnownSequence> TerminfoKeySequences() {
  std::vector<KnownSequence> known;
  if (cur_term == nullptr) return known;
  // Walks the entry once, standard capabilities then the extended ones.
  const TERMTYPE& entry = cur_term->type;
  const int standard = entry.num_Strings - entry.ext_Strings;
  for (int i = 0; i < entry.num_Strings; ++i) {
    const char* name =
        i < standard ? strnames[i] : entry.ext_Names[entry.ext_Booleans + entry.ext_Numbers + i - standard];
    const char* value = entry.Strings[i];
    if (IsKeySequence(name, value)) known.push_back({value, KeyOfCapability(name)});
  }
  // Where two capabilities send the same, the key that types a character
  // (Backspace, keypad Enter) wins.
  std::stable_partition(known.begin(), known.end(),
                        [](const KnownSequence& key) { return key.key.kind == NamedKey::Kind::kCharacter; });
  return known;
}

}  // namespace tamberlyx
