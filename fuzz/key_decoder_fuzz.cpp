// Arbitrary terminal bytes, cut into bursts at arbitrary places: every key is
// one byte, or 0 and a scan code; nothing stays pending after a pause; and
// the bursts give the keys the whole input gives at once.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string_view>

#include "console/KeyCodes.h"
#include "console/KeyDecoder.h"

namespace {

std::deque<tamberlyx::KeyString> Decode(std::string_view bytes, std::size_t burst, bool utf8) {
  tamberlyx::KeyDecoder decoder(utf8, {{"\x1b"
                                        "A",
                                        tamberlyx::Grey(tamberlyx::GreyKey::kUp)},
                                       {"\x1b[M", tamberlyx::Function(1)}});
  std::deque<tamberlyx::KeyString> keys;
  for (std::size_t at = 0; at < bytes.size(); at += burst) decoder.Feed(bytes.substr(at, burst), keys);
  decoder.Pause(keys);
  if (decoder.Pending()) std::abort();
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the burst length and the encoding.
  const bool utf8 = (data[0] & 1) != 0;
  const std::size_t burst = (data[0] >> 1) % 8 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto keys = Decode(bytes, burst, utf8);
  for (const tamberlyx::KeyString& key : keys) {
    if (key.empty() || key.size() > 2 || (key.size() == 2 && key[0] != '\0')) std::abort();
  }
  if (keys != Decode(bytes, bytes.size() + 1, utf8)) std::abort();
  if (size >= 5) {
    char32_t character = 0;
    for (int i = 1; i < 5; ++i) character = (character << 8) | data[i];
    if (auto key = tamberlyx::KeyStringForCharacter(character)) {
      if (key->size() != 1 && *key != tamberlyx::ExtendedKey(3)) std::abort();
    }
  }
  return 0;
}
