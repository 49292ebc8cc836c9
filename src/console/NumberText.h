#pragma once

#include <cstdint>
#include <string>

namespace tamberlyx {

// `value` in decimal, with zeros between its sign and its digits up to
// `width` characters in all: printf's "%0*lld".
std::string PaddedDecimal(long long value, int width);

// `value` in lower-case hexadecimal, with zeros before its digits up to
// `width` of them: printf's "%0*llx".
std::string PaddedHex(std::uint64_t value, int width);

}  // namespace tamberlyx
