/*
 * Converts case by explicit ASCII ranges, so the locale plays no part and bytes above 0x7F pass
 * through unchanged.
 */
#include "text/ByteString.h"

namespace tamberlyx {

ByteString UpperCase(ByteString text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 32);
  }
  return text;
}

ByteString LowerCase(ByteString text) {
  for (char& byte : text) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + 32);
  }
  return text;
}

}  // namespace tamberlyx
