// Arbitrary key names and characters: a key string is never empty and a key
// without a character code always starts with the byte 0.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/KeyTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  if (auto key = tamberlyx::KeyStringForKeyName(name)) {
    if (key->empty() || key->size() > 2 || (key->size() == 2 && (*key)[0] != '\0')) std::abort();
  }
  if (size >= 4) {
    char32_t character = 0;
    for (int i = 0; i < 4; ++i) character = (character << 8) | data[i];
    if (auto key = tamberlyx::KeyStringForCharacter(character)) {
      if (key->size() != 1) std::abort();
    }
  }
  return 0;
}
