#pragma once

#include <string>
#include <string_view>

namespace tamberlyx {

// UTF-16 text, as Windows names files and console text, and the UTF-8 that
// the program's host paths and messages are in. Unpaired surrogates, which
// Windows allows in names, become three-byte sequences of their own, so that
// every name read from the disk is found again under the same spelling.

// `text` in UTF-8 (unpaired surrogates kept as above).
std::string Utf8FromUtf16(std::u16string_view text);

// `text` in UTF-16 (unpaired surrogates read back as above); each run of
// bytes that the strict UTF-8 decoder rejects becomes one U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

}  // namespace tamberlyx
