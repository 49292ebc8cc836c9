#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamberlyx {

// The kinds of D-Bus message.
enum class DBusType : std::uint8_t { kCall = 1, kReturn = 2, kError = 3, kSignal = 4 };

// One D-Bus message as the program writes and reads them: the header fields
// it uses and the body, marshalled as it stands from an 8-aligned start.
struct DBusMessage {
  DBusType type = DBusType::kCall;
  std::uint32_t serial = 0;
  std::uint32_t reply_serial = 0;
  std::string path;
  std::string interface;
  std::string member;
  std::string error_name;
  std::string destination;
  std::string sender;
  std::string signature;
  std::string body;
  bool big_endian = false;  // the order of the body's numbers, as the sender wrote them
};

// The values of a body, marshalled in order; containers are opened and closed.
class DBusWriter {
 public:
  void Byte(std::uint8_t value);
  void Boolean(bool value);
  void Uint32(std::uint32_t value);
  void String(std::string_view value);  // also an object path
  void Signature(std::string_view value);
  // Where an array's length and its first element stand.
  struct ArrayMark {
    std::size_t length_at;
    std::size_t first;
  };
  // Begins an array whose elements align to `alignment` (8 for dict entries).
  ArrayMark BeginArray(std::size_t alignment);
  void EndArray(ArrayMark mark);
  // Begins a dict entry or a struct.
  void BeginStruct();
  const std::string& Bytes() const { return bytes_; }

 private:
  void Align(std::size_t alignment);
  std::string bytes_;
};

// Writes `message` whole, the header first, little-endian.
std::string EncodeDBusMessage(const DBusMessage& message);

// Reads the message at the start of `bytes`: the count of its bytes, 0 when
// `bytes` does not hold all of it yet, -1 when it is no D-Bus message.
long DecodeDBusMessage(std::string_view bytes, DBusMessage& message);

// The first string of a body whose signature begins with a string or an object path.
std::optional<std::string> FirstString(const DBusMessage& message);

// The answer of a portal's request (org.freedesktop.portal.Request.Response,
// signature "ua{sv}"): the response number (0 done, 1 cancelled, 2 ended
// otherwise) and the strings of its result `key` (an array of strings).
struct PortalResponse {
  std::uint32_t response = 2;
  std::vector<std::string> values;
};
std::optional<PortalResponse> ReadPortalResponse(const DBusMessage& message, std::string_view key);

// The host path of a file:// URI, its %XX escapes undone; nullopt for any other URI.
std::optional<std::string> PathOfFileUri(std::string_view uri);

}  // namespace tamberlyx
