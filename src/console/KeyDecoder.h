#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/KeyCodes.h"
#include "console/Utf8.h"
#include "text/ByteString.h"

namespace tamberlyx {

// A key sequence that a terminal's own description names, and the key it gives.
struct KnownSequence {
  std::string bytes;
  NamedKey key;
};

// The shift keys of xterm's modifier parameter (ESC [ 1 ; 5 A): 1 plus 1
// for Shift, 2 for Alt, 4 for Ctrl, 8 for Meta (taken as Alt).
Modifiers XtermModifiers(int parameter);

// Turns the bytes a terminal sends into the program's KeyStrings. Characters
// give their byte; keys without a character code give 0 and the scan code;
// ESC followed at once by a character or a key's sequence is Alt with it
// (ESC ESC with no sequence after it is two Escs); whatever the terminal
// sends by itself (CSI, SS3, DCS, OSC, APC, PM and SOS strings, focus and
// paste markers, mouse reports) is consumed whole and gives nothing. The
// known sequences, those the terminal's own description names, are matched
// exactly before any of these rules, whatever byte they begin with. A pasted
// text (between bracketed paste's markers) gives only its digits, and those
// only while the host accepts them. Typed UTF-8 is read by the strict
// decoder of Utf8.h: what it rejects (an overlong form, a surrogate, a code
// past U+10FFFF, a character cut short, a byte that begins nothing) is
// consumed and gives nothing, as bytes sent unasked do. Knows no host
// library: a host hands it bytes and, when input pauses, says so.
class KeyDecoder {
 public:
  // A decoder for UTF-8 input (else each byte is one ISO 8859-1 character)
  // that takes `known` sequences, checked first, for the keys they name.
  explicit KeyDecoder(bool utf8 = true, std::vector<KnownSequence> known = {});

  // Decodes `bytes` and appends the keys they complete to `keys`, in order.
  void Feed(std::string_view bytes, std::deque<KeyString>& keys);

  // True while the bytes fed so far end inside a key or sequence that more
  // bytes could still complete.
  bool Pending() const;

  // Ends what is pending because no more bytes came in time: a known
  // sequence gives its key, a lone Esc gives 27, ESC and one introducer give
  // Alt with it, anything longer nothing.
  void Pause(std::deque<KeyString>& keys);

  // Whether the digits of a pasted text give keys (true while the number
  // field waits); every other character of a paste gives nothing.
  void AcceptPastedDigits(bool accept) { accept_pasted_digits_ = accept; }

 private:
  enum class State { kGround, kAfterEscape, kControl, kString, kMouse };

  void Take(unsigned char byte, std::deque<KeyString>& keys);
  void TakeKnown(unsigned char byte, std::deque<KeyString>& keys);
  void EndKnownMatch(std::deque<KeyString>& keys);
  void TakeByRules(unsigned char byte, std::deque<KeyString>& keys);
  void TakeCharacter(unsigned char byte, std::deque<KeyString>& keys);
  void TakeAfterEscape(unsigned char byte, std::deque<KeyString>& keys);
  void TakeInControl(unsigned char byte, std::deque<KeyString>& keys);
  void TakeInString(unsigned char byte, std::deque<KeyString>& keys);
  void TakeInMouse(unsigned char byte, std::deque<KeyString>& keys);
  void EmitLoneEscape(std::deque<KeyString>& keys);
  void EmitCharacter(char32_t character, std::deque<KeyString>& keys);
  void FinishControl(std::deque<KeyString>& keys);
  void Emit(NamedKey key, std::deque<KeyString>& keys);
  const KnownSequence* FindKnown() const;
  void Reset();

  bool utf8_;
  std::vector<KnownSequence> known_;
  std::string match_;        // bytes that begin a known sequence, so far
  std::size_t matched_ = 0;  // the length of the longest known sequence in match_
  const KnownSequence* matched_key_ = nullptr;
  bool in_paste_ = false;
  bool accept_pasted_digits_ = false;
  State state_ = State::kGround;
  std::string sequence_;  // from the ESC on, while in kAfterEscape, kControl or kString
  bool alt_ = false;      // an ESC came before this key's character or sequence
  bool string_content_ = false;
  bool string_escape_ = false;
  int mouse_bytes_left_ = 0;
  Utf8Decoder utf8_decoder_;  // typed text, when utf8_
};

}  // namespace tamberlyx
