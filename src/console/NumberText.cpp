/*
 * Both functions pass a magnitude without its sign to one helper, which writes its digits and puts
 * the sign and zeros before them.
 */
#include "console/NumberText.h"

#include <charconv>

namespace tamberlyx {

namespace {

std::string Padded(std::uint64_t magnitude, int base, int width, bool negative) {
  // Room for 64 bits even in base 2, so to_chars cannot run out of space.
  char digits[64];
  const char* end = std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr;
  const auto count = static_cast<int>(end - digits);
  std::string text = negative ? "-" : "";
  // The sign takes one place of the width: -7 in width 3 becomes -07.
  const int zeros = width - count - (negative ? 1 : 0);
  if (zeros > 0) text.append(static_cast<std::size_t>(zeros), '0');
  return text.append(digits, static_cast<std::size_t>(count));
}

}  // namespace

std::string PaddedDecimal(long long value, int width) {
  // The magnitude of the most negative value has no long long of its own.
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return Padded(magnitude, 10, width, value < 0);
}

std::string PaddedHex(std::uint64_t value, int width) { return Padded(value, 16, width, false); }

}  // namespace tamberlyx
