#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamberlyx {

// UTF-16 text, as Windows names files and console text, and the UTF-8 that
// the program's host paths and messages are in. Unpaired surrogates, which
// Windows allows in names, become three-byte sequences of their own, so that
// every name read from the disk is found again under the same spelling.

// How a UTF-8 sequence begins: the continuation bytes its lead byte announces
// and the bits of the character that the lead byte carries.
struct Utf8Lead {
  int continuations;
  char32_t bits;
};

// The lead that `byte` is (0 continuations for ASCII), or nullopt for a byte
// that begins no sequence.
std::optional<Utf8Lead> ReadUtf8Lead(unsigned char byte);

// Appends the character `c` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// `text` in UTF-8 (unpaired surrogates kept as above).
std::string Utf8FromUtf16(std::u16string_view text);

// `text` in UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

}  // namespace tamberlyx
