#pragma once

#include <cstddef>
#include <string>

namespace tamberlyx {

// A counted string of arbitrary bytes; std::string compares bytewise and unsigned.
using ByteString = std::string;

// What one key press yields: its character code, or 0 and the PC scan code.
using KeyString = std::string;

// The longest ByteString the program holds, and so the largest file it reads.
inline constexpr std::size_t kByteStringLimit = 32767;

// Returns a copy of `text` with the bytes a to z replaced by A to Z.
ByteString UpperCase(ByteString text);

// Returns a copy of `text` with the bytes A to Z replaced by a to z.
ByteString LowerCase(ByteString text);

// Returns the one-byte string holding `code`.
inline ByteString OneByte(int code) { return ByteString(1, static_cast<char>(code)); }

}  // namespace tamberlyx
