#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tamberlyx {

// UTF-8, the encoding of the program's host paths, messages and terminal
// text, read strictly and the same way by every caller: only the shortest
// form of a character from U+0000 to U+10FFFF that is no surrogate
// (U+D800 to U+DFFF) is a character. Everything else is rejected as a run of
// bytes: a byte that begins no sequence (a continuation byte 80-BF on its
// own, C0, C1, F5-FF) is a run of one; a lead byte and the continuation
// bytes after it that still fit (so E0 80, ED A0, F0 80 and F4 90 stop at
// their second byte: an overlong form, a surrogate, a character past
// U+10FFFF) is a run that ends before the first byte that does not fit, or
// at the end of the text. Each caller says what it does with a run.

// Reads UTF-8 a byte at a time, as bytes arrive from a terminal.
class Utf8Decoder {
 public:
  // What a byte did.
  enum class Step {
    kCharacter,  // it completed `Character()`
    kMore,       // it began or continued a sequence that needs more bytes
    kRejected,   // it begins no sequence and is dropped
    kCutShort,   // it does not fit the sequence before it: that sequence
                 // is dropped and this byte is not taken (take it again)
  };

  // Takes `byte` under the strict rules above.
  Step Take(unsigned char byte);

  // The character the last kCharacter step completed.
  char32_t Character() const { return character_; }

  // True while a sequence has begun and needs more bytes.
  bool Pending() const { return needed_ > 0; }

  // Drops a sequence that has begun (its bytes stopped coming).
  void Reset() { needed_ = 0; }

 private:
  char32_t character_ = 0;
  int needed_ = 0;            // continuation bytes still to come
  unsigned char low_ = 0x80;  // the range the next continuation byte must be in
  unsigned char high_ = 0xBF;
};

// The first character of a text, or the run of bytes rejected there.
struct Utf8Read {
  bool valid = false;
  char32_t character = 0;  // when valid
  std::size_t length = 0;  // the bytes read: the character's, or the rejected run's (at least 1)
};

// Reads the character at the start of `text`, which is not empty, with
// Utf8Decoder's rules.
Utf8Read ReadUtf8(std::string_view text);

// Appends the character `c` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace tamberlyx
