#include "console/KeyDecoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "console/KeyCodes.h"
#include "console/Utf8.h"

namespace tamberlyx {

namespace {

constexpr unsigned char kEsc = 27;
constexpr unsigned char kBell = 7;
constexpr unsigned char kCancel = 0x18;
constexpr unsigned char kSubstitute = 0x1A;
constexpr char kCsi = '[';
constexpr char kSs3 = 'O';
// No key's sequence is longer; anything longer is read to its end and dropped.
constexpr std::size_t kLongestSequence = 32;

bool IsParameter(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// DCS, SOS, OSC, PM and APC: strings that run to the string terminator.
bool IsStringIntroducer(unsigned char byte) {
  return byte == 'P' || byte == 'X' || byte == ']' || byte == '^' || byte == '_';
}

constexpr Modifiers kNone{};
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};

// Keys named by the final byte of a CSI or SS3 sequence: the xterm, VT100,
// rxvt and Linux console forms.
struct FinalKey {
  char introducer;  // kCsi, kSs3, or 0 for both
  char final;
  NamedKey key;
};

const FinalKey kFinalKeys[] = {
    {0, 'A', Grey(GreyKey::kUp)},
    {0, 'B', Grey(GreyKey::kDown)},
    {0, 'C', Grey(GreyKey::kRight)},
    {0, 'D', Grey(GreyKey::kLeft)},
    {0, 'H', Grey(GreyKey::kHome)},
    {0, 'F', Grey(GreyKey::kEnd)},
    {0, 'E', Grey(GreyKey::kCentre)},
    {kCsi, 'G', Grey(GreyKey::kCentre)},
    {0, 'P', Function(1)},
    {0, 'Q', Function(2)},
    {0, 'R', Function(3)},
    {0, 'S', Function(4)},
    {kCsi, 'Z', Grey(GreyKey::kTab, kShift)},
    {kCsi, 'a', Grey(GreyKey::kUp, kShift)},
    {kCsi, 'b', Grey(GreyKey::kDown, kShift)},
    {kCsi, 'c', Grey(GreyKey::kRight, kShift)},
    {kCsi, 'd', Grey(GreyKey::kLeft, kShift)},
    {kSs3, 'a', Grey(GreyKey::kUp, kCtrl)},
    {kSs3, 'b', Grey(GreyKey::kDown, kCtrl)},
    {kSs3, 'c', Grey(GreyKey::kRight, kCtrl)},
    {kSs3, 'd', Grey(GreyKey::kLeft, kCtrl)},
    // The keypad in application mode types its characters.
    {kSs3, 'M', Character('\r')},
    {kSs3, 'I', Character('\t')},
    {kSs3, 'X', Character('=')},
    {kSs3, 'j', Character('*')},
    {kSs3, 'k', Character('+')},
    {kSs3, 'l', Character(',')},
    {kSs3, 'm', Character('-')},
    {kSs3, 'n', Character('.')},
    {kSs3, 'o', Character('/')},
    {kSs3, 'p', Character('0')},
    {kSs3, 'q', Character('1')},
    {kSs3, 'r', Character('2')},
    {kSs3, 's', Character('3')},
    {kSs3, 't', Character('4')},
    {kSs3, 'u', Character('5')},
    {kSs3, 'v', Character('6')},
    {kSs3, 'w', Character('7')},
    {kSs3, 'x', Character('8')},
    {kSs3, 'y', Character('9')},
};

// Keys named by the number of a CSI ... ~ sequence (VT220, xterm, rxvt).
struct NumberedKey {
  int number;
  NamedKey key;
};

const NumberedKey kNumberedKeys[] = {
    {1, Grey(GreyKey::kHome)}, {2, Grey(GreyKey::kInsert)}, {3, Grey(GreyKey::kDelete)},
    {4, Grey(GreyKey::kEnd)},  {5, Grey(GreyKey::kPageUp)}, {6, Grey(GreyKey::kPageDown)},
    {7, Grey(GreyKey::kHome)}, {8, Grey(GreyKey::kEnd)},    {11, Function(1)},
    {12, Function(2)},         {13, Function(3)},           {14, Function(4)},
    {15, Function(5)},         {17, Function(6)},           {18, Function(7)},
    {19, Function(8)},         {20, Function(9)},           {21, Function(10)},
    {23, Function(11)},        {24, Function(12)},
};

// The shift keys that a final byte of a numbered key adds: none for ~, and
// rxvt's ^ (Ctrl), @ (Ctrl+Shift) and $ (Shift).
std::optional<Modifiers> NumberedFinal(char final) {
  switch (final) {
    case '~': return kNone;
    case '^': return kCtrl;
    case '@': return Modifiers{true, true, false};
    case '$': return kShift;
    default: return std::nullopt;
  }
}

Modifiers Combined(Modifiers a, Modifiers b) { return {a.shift || b.shift, a.ctrl || b.ctrl, a.alt || b.alt}; }

NamedKey WithModifiers(NamedKey key, Modifiers modifiers) {
  key.modifiers = Combined(key.modifiers, modifiers);
  return key;
}

// The numbers of a key sequence: at most two, such as 1 ; 5.
struct KeyParameters {
  int count = 0;
  std::array<int, 2> numbers{};
};

// Parses digits and at most one ';'. Private markers, intermediates and
// sub-parameters belong to reports, not keys: nullopt.
std::optional<KeyParameters> ParseKeyParameters(std::string_view body) {
  KeyParameters parameters;
  parameters.count = body.empty() ? 0 : 1;
  for (char byte : body) {
    if (byte == ';') {
      if (parameters.count == 2) return std::nullopt;
      ++parameters.count;
    } else if (byte >= '0' && byte <= '9') {
      int& number = parameters.numbers[parameters.count - 1];
      number = std::min(number * 10 + (byte - '0'), 10000);
    } else {
      return std::nullopt;
    }
  }
  return parameters;
}

const FinalKey* FindFinal(char introducer, char final) {
  for (const FinalKey& entry : kFinalKeys) {
    if ((entry.introducer == 0 || entry.introducer == introducer) && entry.final == final) return &entry;
  }
  return nullptr;
}

std::optional<NamedKey> NumberedSequenceKey(int number, Modifiers modifiers) {
  for (const NumberedKey& entry : kNumberedKeys) {
    if (entry.number == number) return WithModifiers(entry.key, modifiers);
  }
  return std::nullopt;
}

// The key a complete CSI or SS3 sequence (ESC, introducer, body, final) names.
std::optional<NamedKey> ControlSequenceKey(std::string_view sequence) {
  const char introducer = sequence[1];
  const char final = sequence.back();
  if (sequence.substr(0, 3) == "\x1b[[") {
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (sequence.size() == 4 && final >= 'A' && final <= 'E') return Function(final - 'A' + 1);
    return std::nullopt;
  }
  const auto parameters = ParseKeyParameters(sequence.substr(2, sequence.size() - 3));
  if (!parameters) return std::nullopt;
  const auto& [count, numbers] = *parameters;
  if (introducer == kCsi) {
    if (auto added = NumberedFinal(final)) {
      if (count == 0) return std::nullopt;
      const Modifiers modifiers = count == 2 ? XtermModifiers(numbers[1]) : kNone;
      return NumberedSequenceKey(numbers[0], Combined(*added, modifiers));
    }
  }
  const FinalKey* entry = FindFinal(introducer, final);
  if (entry == nullptr) return std::nullopt;
  // ESC [ 1 ; m A (xterm) or ESC O m A (older terminals); a first number
  // other than 1 is a report (a cursor position ESC [ 12 ; 40 R, say).
  if (count == 2 && numbers[0] > 1) return std::nullopt;
  return WithModifiers(entry->key, XtermModifiers(count == 2 ? numbers[1] : numbers[0]));
}

}  // namespace

Modifiers XtermModifiers(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

KeyDecoder::KeyDecoder(bool utf8, std::vector<KnownSequence> known) : utf8_(utf8), known_(std::move(known)) {}

void KeyDecoder::Feed(std::string_view bytes, std::deque<KeyString>& keys) {
  for (char byte : bytes) Take(static_cast<unsigned char>(byte), keys);
}

bool KeyDecoder::Pending() const { return state_ != State::kGround || utf8_decoder_.Pending() || !match_.empty(); }

void KeyDecoder::Pause(std::deque<KeyString>& keys) {
  while (!match_.empty()) EndKnownMatch(keys);
  if (alt_ && state_ != State::kGround) EmitLoneEscape(keys);
  if (state_ == State::kAfterEscape) {
    EmitLoneEscape(keys);
  } else if ((state_ == State::kControl && sequence_.size() == 2) || (state_ == State::kString && !string_content_)) {
    // Alt with [, O, P, X, ], ^ or _ sends what a longer sequence starts with.
    alt_ = true;
    Emit(Character(static_cast<unsigned char>(sequence_[1])), keys);
  }
  Reset();
}

void KeyDecoder::Take(unsigned char byte, std::deque<KeyString>& keys) {
  if (state_ == State::kGround && !utf8_decoder_.Pending() && !known_.empty()) {
    TakeKnown(byte, keys);
  } else {
    TakeByRules(byte, keys);
  }
}

// Matches the bytes against the known sequences: waits while a longer one
// could still follow, gives the key of the longest that matched, and hands
// what matched none to the general rules.
void KeyDecoder::TakeKnown(unsigned char byte, std::deque<KeyString>& keys) {
  match_ += static_cast<char>(byte);
  bool longer = false;
  for (const KnownSequence& known : known_) {
    if (known.bytes.size() < match_.size() || known.bytes.compare(0, match_.size(), match_) != 0) continue;
    if (known.bytes.size() > match_.size()) {
      longer = true;
    } else if (matched_ < match_.size()) {
      matched_ = match_.size();
      matched_key_ = &known;
    }
  }
  if (longer) return;
  EndKnownMatch(keys);
}

// Ends the match so far: the longest known sequence in it gives its key, or
// else its first byte goes to the general rules; the bytes after either are
// taken again.
void KeyDecoder::EndKnownMatch(std::deque<KeyString>& keys) {
  const std::string bytes = std::move(match_);
  const std::size_t matched = matched_;
  const KnownSequence* key = matched_key_;
  match_.clear();
  matched_ = 0;
  matched_key_ = nullptr;
  std::size_t next = 1;
  if (matched > 0) {
    Emit(key->key, keys);
    alt_ = false;
    next = matched;
  } else {
    TakeByRules(static_cast<unsigned char>(bytes[0]), keys);
  }
  for (std::size_t i = next; i < bytes.size(); ++i) Take(static_cast<unsigned char>(bytes[i]), keys);
}

void KeyDecoder::TakeByRules(unsigned char byte, std::deque<KeyString>& keys) {
  switch (state_) {
    case State::kGround: TakeCharacter(byte, keys); return;
    case State::kAfterEscape: TakeAfterEscape(byte, keys); return;
    case State::kControl: TakeInControl(byte, keys); return;
    case State::kString: TakeInString(byte, keys); return;
    case State::kMouse: TakeInMouse(byte, keys); return;
  }
}

// Typed text is UTF-8 read by the strict decoder: a run of bytes it rejects
// (a character cut short, an overlong form, a surrogate, a code past
// U+10FFFF, a byte that begins nothing) is consumed and gives no key.
void KeyDecoder::TakeCharacter(unsigned char byte, std::deque<KeyString>& keys) {
  if (utf8_decoder_.Pending()) {
    const Utf8Decoder::Step step = utf8_decoder_.Take(byte);
    if (step == Utf8Decoder::Step::kCharacter) EmitCharacter(utf8_decoder_.Character(), keys);
    if (step != Utf8Decoder::Step::kCutShort) return;
    // The sequence so far gives nothing; this byte starts afresh.
    alt_ = false;
  }
  if (byte == kEsc) {
    state_ = State::kAfterEscape;
    sequence_.assign(1, static_cast<char>(kEsc));
  } else if (byte < 0x80 || !utf8_) {
    EmitCharacter(byte, keys);
  } else if (utf8_decoder_.Take(byte) == Utf8Decoder::Step::kRejected) {
    alt_ = false;
  }
}

void KeyDecoder::TakeAfterEscape(unsigned char byte, std::deque<KeyString>& keys) {
  if (byte == kEsc) {
    // ESC ESC is Alt with the key sequence the second ESC begins; with no
    // sequence after it, the first ESC is an Esc of its own.
    if (alt_) EmitLoneEscape(keys);
    alt_ = true;
    return;
  }
  if (byte == kCancel || byte == kSubstitute) {
    Reset();
    return;
  }
  sequence_ += static_cast<char>(byte);
  if (byte == kCsi || byte == kSs3) {
    state_ = State::kControl;
  } else if (IsStringIntroducer(byte)) {
    state_ = State::kString;
    string_content_ = false;
    string_escape_ = false;
  } else if (const KnownSequence* known = FindKnown()) {
    Emit(known->key, keys);
    Reset();
  } else {
    if (alt_) EmitLoneEscape(keys);
    sequence_.clear();
    state_ = State::kGround;
    alt_ = true;
    TakeCharacter(byte, keys);
  }
}

void KeyDecoder::TakeInControl(unsigned char byte, std::deque<KeyString>& keys) {
  if (byte == kEsc) {
    Reset();
    TakeCharacter(byte, keys);
    return;
  }
  if (byte == kCancel || byte == kSubstitute) {
    Reset();
    return;
  }
  const bool linux_function_key = sequence_ == "\x1b[[";
  if (!linux_function_key && (IsParameter(byte) || IsIntermediate(byte))) {
    // rxvt's Shift+Insert and the like end in $, which is otherwise an
    // intermediate byte: ESC [ 2 $.
    const bool rxvt_shifted = byte == '$' && sequence_[1] == kCsi && sequence_.size() > 2 &&
                              sequence_.find_first_not_of("0123456789", 2) == std::string::npos;
    if (sequence_.size() < kLongestSequence) sequence_ += static_cast<char>(byte);
    if (rxvt_shifted) FinishControl(keys);
    return;
  }
  if (!linux_function_key && !IsFinal(byte)) {
    // Not part of any sequence: what came before is dropped, this byte is a key.
    Reset();
    TakeCharacter(byte, keys);
    return;
  }
  sequence_ += static_cast<char>(byte);
  if (sequence_ != "\x1b[[") FinishControl(keys);
}

void KeyDecoder::FinishControl(std::deque<KeyString>& keys) {
  if (sequence_.size() >= kLongestSequence) {
    Reset();
    return;
  }
  if (const KnownSequence* known = FindKnown()) {
    Emit(known->key, keys);
  } else if (sequence_ == "\x1b[200~" || sequence_ == "\x1b[201~") {
    in_paste_ = sequence_ == "\x1b[200~";
  } else if (sequence_ == "\x1b[M") {
    // An X10 mouse report: three bytes of button and position follow.
    Reset();
    state_ = State::kMouse;
    mouse_bytes_left_ = 3;
    return;
  } else if (auto key = ControlSequenceKey(sequence_)) {
    Emit(*key, keys);
  }
  Reset();
}

void KeyDecoder::TakeInString(unsigned char byte, std::deque<KeyString>& keys) {
  if (string_escape_) {
    if (byte == '\\') {
      Reset();
      return;
    }
    // An ESC that does not terminate the string ends it and begins a sequence of its own.
    Reset();
    TakeCharacter(kEsc, keys);
    TakeAfterEscape(byte, keys);
    return;
  }
  if (byte == kEsc) {
    string_escape_ = true;
    string_content_ = true;
  } else if ((byte == kBell && sequence_[1] == ']') || byte == kCancel || byte == kSubstitute) {
    Reset();
  } else {
    string_content_ = true;
  }
}

void KeyDecoder::TakeInMouse(unsigned char byte, std::deque<KeyString>& keys) {
  if (byte < 0x20) {
    // A report cut short: this byte is a key of its own.
    Reset();
    TakeCharacter(byte, keys);
    return;
  }
  if (--mouse_bytes_left_ == 0) Reset();
}

void KeyDecoder::EmitLoneEscape(std::deque<KeyString>& keys) { keys.push_back(OneByte(kEsc)); }

void KeyDecoder::EmitCharacter(char32_t character, std::deque<KeyString>& keys) {
  Emit(Character(character), keys);
  alt_ = false;
}

void KeyDecoder::Emit(NamedKey key, std::deque<KeyString>& keys) {
  if (alt_) key.modifiers.alt = true;
  std::optional<KeyString> text = KeyStringOf(key);
  if (!text) return;
  if (in_paste_ && !(accept_pasted_digits_ && text->size() == 1 && (*text)[0] >= '0' && (*text)[0] <= '9')) return;
  keys.push_back(std::move(*text));
}

const KnownSequence* KeyDecoder::FindKnown() const {
  for (const KnownSequence& known : known_) {
    if (known.bytes == sequence_) return &known;
  }
  return nullptr;
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  sequence_.clear();
  alt_ = false;
  string_content_ = false;
  string_escape_ = false;
  mouse_bytes_left_ = 0;
  utf8_decoder_.Reset();
}

}  // namespace tamberlyx
