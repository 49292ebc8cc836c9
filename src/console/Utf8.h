#pragma once

#include <optional>
#include <string>

namespace tamberlyx {

// UTF-8, the encoding of the program's host paths, messages and terminal text.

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

}  // namespace tamberlyx
