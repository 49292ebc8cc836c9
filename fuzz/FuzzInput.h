#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamberlyx::fuzzing {

// The fuzzer's bytes taken from the front, one decision at a time; once they
// are used up every decision takes 0, so any input is a whole case.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  // A number from 0 to `count` - 1.
  int Below(int count) { return Byte() % count; }

  // A number from 0 to 65535, low byte first.
  int Word() {
    const int low = Byte();
    return low | (Byte() << 8);
  }

  // Up to `count` bytes, fewer when the input ends first.
  std::string Bytes(std::size_t count) {
    const std::size_t taken = count < size_ - at_ ? count : size_ - at_;
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), taken);
    at_ += taken;
    return bytes;
  }

  bool Empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// `size` bytes that begin with `head` and go on with a pattern of 251 bytes
// that `seed` picks, repeated (so that a large file costs few steps).
inline std::string FilledBytes(std::size_t size, const std::string& head, std::uint8_t seed) {
  std::string pattern(251, '\0');
  std::uint32_t state = 0x9E3779B9u ^ seed;
  for (char& byte : pattern) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  std::string bytes = head.substr(0, size);
  bytes.reserve(size);
  while (bytes.size() + pattern.size() <= size) bytes.append(pattern);
  bytes.append(pattern, 0, size - bytes.size());
  return bytes;
}

}  // namespace tamberlyx::fuzzing
