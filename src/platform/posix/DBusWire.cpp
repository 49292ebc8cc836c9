/*
 * Turns D-Bus messages into bytes and back, and picks strings, portal answers and file paths out
 * of what arrives. DBusWriter builds little-endian data, while DBusReader takes either byte order
 * and reports a value that does not fit by returning nothing. Both count alignment from the first
 * byte of their own data. The header is therefore padded to a multiple of 8, which lets a body be
 * written and read separately from its own offset 0.
 */
#include "platform/posix/DBusWire.h"

#include <cstring>

namespace tamberlyx {

namespace {

enum HeaderField : std::uint8_t {
  kPath = 1,
  kInterface = 2,
  kMember = 3,
  kErrorName = 4,
  kReplySerial = 5,
  kDestination = 6,
  kSender = 7,
  kSignatureField = 8,
};

// Four single bytes and three 32-bit numbers (body length, serial, length of the fields) come
// before the first header field: 4 + 3 * 4 = 16.
constexpr std::size_t kHeaderStart = 16;
// Bounds the body and the header fields separately, at 16777216 bytes each. Without it a garbled
// length would make the decoder answer 0, and its caller would wait for bytes that never come.
constexpr std::uint32_t kMostMessageBytes = 1u << 24;

// Reads the values of a message's bytes in order; alignment counts from the
// first byte of `bytes`.
class DBusReader {
 public:
  DBusReader(std::string_view bytes, bool big_endian) : bytes_(bytes), big_(big_endian) {}

  // Fails when the padding runs past the end. An aligned place right at the end still passes, so
  // an empty array can close the data.
  bool Align(std::size_t alignment) {
    while (at_ % alignment != 0) {
      if (at_ >= bytes_.size()) return false;
      ++at_;
    }
    return at_ <= bytes_.size();
  }
  std::optional<std::uint8_t> Byte() {
    if (at_ >= bytes_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  std::optional<std::uint32_t> Uint32() {
    // Align leaves at_ within the bytes, so the subtraction cannot wrap below zero.
    if (!Align(4) || bytes_.size() - at_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      // Both orders are taken from the highest byte down: little-endian 01 02 00 00 is read as 00,
      // 00, 02, 01 and gives 513.
      const auto byte = static_cast<std::uint8_t>(bytes_[at_ + (big_ ? i : 3 - i)]);
      value = (value << 8) | byte;
    }
    at_ += 4;
    return value;
  }
  std::optional<std::string> String() {
    const std::optional<std::uint32_t> length = Uint32();
    // The extra byte is the zero after the text, which the length leaves out. 1ull makes the sum
    // 64 bits wide, so a length of 0xFFFFFFFF does not wrap to 0 and pass.
    if (!length || bytes_.size() - at_ < *length + 1ull) return std::nullopt;
    std::string value(bytes_.substr(at_, *length));
    at_ += *length + 1;
    return value;
  }
  std::optional<std::string> Signature() {
    const std::optional<std::uint8_t> length = Byte();
    if (!length || bytes_.size() - at_ < *length + 1ull) return std::nullopt;
    std::string value(bytes_.substr(at_, *length));
    at_ += *length + 1;
    return value;
  }
  // Passes over one value of the complete type at the start of `type`, which loses it.
  bool Skip(std::string_view& type) {
    if (type.empty()) return false;
    const char code = type.front();
    type.remove_prefix(1);
    switch (code) {
      case 'y': return Byte().has_value();
      case 'n':
      case 'q': return Align(2) && Advance(2);
      case 'b':
      case 'i':
      case 'u':
      case 'h': return Uint32().has_value();
      case 'x':
      case 't':
      case 'd': return Align(8) && Advance(8);
      case 's':
      case 'o': return String().has_value();
      case 'g': return Signature().has_value();
      case 'v': {
        const std::optional<std::string> inner = Signature();
        std::string_view inner_type = inner ? std::string_view(*inner) : std::string_view();
        // The signature in a variant must name exactly one complete type: "s" is used up by Skip,
        // while "su" leaves "u" and is refused.
        return inner && Skip(inner_type) && inner_type.empty();
      }
      case 'a': return SkipArray(type);
      case '(':
      case '{': {
        if (!Align(8)) return false;
        const char close = code == '(' ? ')' : '}';
        while (!type.empty() && type.front() != close) {
          if (!Skip(type)) return false;
        }
        if (type.empty()) return false;
        type.remove_prefix(1);
        return true;
      }
      default: return false;
    }
  }
  // Enters an array: its end, or nullopt.
  std::optional<std::size_t> BeginArray(std::size_t alignment) {
    const std::optional<std::uint32_t> length = Uint32();
    if (!length || !Align(alignment) || bytes_.size() - at_ < *length) return std::nullopt;
    // The length leaves out the padding before the first element, so the end is reckoned after
    // Align. With the length at offset 0, a value of 20 and an alignment of 8, the elements run
    // from 8 to 28.
    return at_ + *length;
  }
  std::size_t At() const { return at_; }
  void MoveTo(std::size_t at) { at_ = at; }

 private:
  bool Advance(std::size_t count) {
    if (bytes_.size() - at_ < count) return false;
    at_ += count;
    return true;
  }
  // The default covers the 32-bit types and also strings, object paths and arrays, which begin
  // with a 32-bit length.
  static std::size_t AlignmentOf(char code) {
    switch (code) {
      case 'y':
      case 'g':
      case 'v': return 1;
      case 'n':
      case 'q': return 2;
      case 'x':
      case 't':
      case 'd':
      case '(':
      case '{': return 8;
      default: return 4;
    }
  }
  bool SkipArray(std::string_view& type) {
    if (type.empty()) return false;
    const std::optional<std::size_t> end = BeginArray(AlignmentOf(type.front()));
    if (!end) return false;
    std::string_view element = type;
    {
      std::string_view probe = type;
      // The element's type is as long as one complete type.
      if (!SkipType(probe)) return false;
      // `type` moves past the element's type even when the array is empty, so the caller can go on
      // with what follows. From "{sv}u" the element is "{sv}" and "u" is left.
      element = type.substr(0, type.size() - probe.size());
      type = probe;
    }
    while (at_ < *end) {
      // Skip uses up the view it is given, so each element needs a fresh copy of the type.
      std::string_view one = element;
      if (!Skip(one)) return false;
    }
    return at_ == *end;
  }
  // Passes over one complete type in `type`, reading nothing.
  static bool SkipType(std::string_view& type) {
    if (type.empty()) return false;
    const char code = type.front();
    type.remove_prefix(1);
    // An array's type is the 'a' together with the one complete type after it, which may be an
    // array again.
    if (code == 'a') return SkipType(type);
    if (code == '(' || code == '{') {
      const char close = code == '(' ? ')' : '}';
      while (!type.empty() && type.front() != close) {
        if (!SkipType(type)) return false;
      }
      if (type.empty()) return false;
      type.remove_prefix(1);
    }
    return true;
  }

  // Only a view: the bytes must outlive the reader.
  std::string_view bytes_;
  bool big_;
  std::size_t at_ = 0;
};

// A header field is a struct of its code and a variant, that is the value's type and then the
// value. A 'g' value has a one-byte length, so it cannot be written as a string.
void PutField(DBusWriter& writer, std::uint8_t code, char type, const std::string& value) {
  writer.BeginStruct();
  writer.Byte(code);
  writer.Signature(std::string(1, type));
  if (type == 'g') {
    writer.Signature(value);
  } else {
    writer.String(value);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void DBusWriter::Align(std::size_t alignment) {
  while (bytes_.size() % alignment != 0) bytes_ += '\0';
}

void DBusWriter::Byte(std::uint8_t value) { bytes_ += static_cast<char>(value); }

void DBusWriter::Boolean(bool value) { Uint32(value ? 1 : 0); }

void DBusWriter::Uint32(std::uint32_t value) {
  Align(4);
  // Lowest byte first, to match the 'l' that EncodeDBusMessage puts at the front.
  for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void DBusWriter::String(std::string_view value) {
  Uint32(static_cast<std::uint32_t>(value.size()));
  bytes_.append(value);
  bytes_ += '\0';
}

void DBusWriter::Signature(std::string_view value) {
  // The length has one byte, so a signature can have at most 255 characters.
  Byte(static_cast<std::uint8_t>(value.size()));
  bytes_.append(value);
  bytes_ += '\0';
}

// Writes 0 as the length until EndArray knows the size. The mark holds offsets and not pointers,
// as the string may move while it grows.
DBusWriter::ArrayMark DBusWriter::BeginArray(std::size_t alignment) {
  Uint32(0);
  const std::size_t length_at = bytes_.size() - 4;
  Align(alignment);
  return {length_at, bytes_.size()};
}

void DBusWriter::EndArray(ArrayMark mark) {
  // The length counts from the first element, after the padding.
  const auto length = static_cast<std::uint32_t>(bytes_.size() - mark.first);
  // With the first element at 16 and 125 bytes written, the length is 109, stored as 6D 00 00 00.
  for (int i = 0; i < 4; ++i) bytes_[mark.length_at + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

void DBusWriter::BeginStruct() { Align(8); }

// Empty texts and a reply serial of 0 are left out of the header, as 0 is no valid serial in
// D-Bus.
std::string EncodeDBusMessage(const DBusMessage& message) {
  DBusWriter writer;
  writer.Byte('l');
  writer.Byte(static_cast<std::uint8_t>(message.type));
  // No flags are set; the 1 after them is the protocol version.
  writer.Byte(0);
  writer.Byte(1);
  writer.Uint32(static_cast<std::uint32_t>(message.body.size()));
  writer.Uint32(message.serial);
  const DBusWriter::ArrayMark fields = writer.BeginArray(8);
  if (!message.path.empty()) PutField(writer, kPath, 'o', message.path);
  if (!message.interface.empty()) PutField(writer, kInterface, 's', message.interface);
  if (!message.member.empty()) PutField(writer, kMember, 's', message.member);
  if (!message.error_name.empty()) PutField(writer, kErrorName, 's', message.error_name);
  if (message.reply_serial != 0) {
    writer.BeginStruct();
    writer.Byte(kReplySerial);
    writer.Signature("u");
    writer.Uint32(message.reply_serial);
  }
  if (!message.destination.empty()) PutField(writer, kDestination, 's', message.destination);
  if (!message.signature.empty()) PutField(writer, kSignatureField, 'g', message.signature);
  writer.EndArray(fields);
  // Pads the header to a multiple of 8, without which the alignment inside the body would no
  // longer hold.
  writer.BeginStruct();
  return writer.Bytes() + message.body;
}

// Returns the number of bytes the message takes, 0 when more are needed and -1 when they cannot be
// a message. Bytes after the first message are ignored, so a buffer may hold several. `message` is
// untouched until a whole one is there; a -1 after that can leave it partly filled.
long DecodeDBusMessage(std::string_view bytes, DBusMessage& message) {
  if (bytes.size() < kHeaderStart) return 0;
  if (bytes[0] != 'l' && bytes[0] != 'B') return -1;
  const bool big = bytes[0] == 'B';
  DBusReader fixed(bytes.substr(0, kHeaderStart), big);
  fixed.MoveTo(4);
  // All sixteen bytes are there, so these three reads cannot fail and need no test.
  const std::uint32_t body_length = *fixed.Uint32();
  const std::uint32_t serial = *fixed.Uint32();
  const std::uint32_t fields_length = *fixed.Uint32();
  if (body_length > kMostMessageBytes || fields_length > kMostMessageBytes) return -1;
  // Rounds the end of the fields up to a multiple of 8: for 109 bytes of fields, (16 + 109 + 7) /
  // 8 * 8 is 128.
  const std::size_t body_start = (kHeaderStart + fields_length + 7) / 8 * 8;
  const std::size_t total = body_start + body_length;
  if (bytes.size() < total) return 0;
  message = DBusMessage();
  message.type = static_cast<DBusType>(bytes[1]);
  message.serial = serial;
  message.big_endian = big;
  // Ends before the body, so a bad length in a field cannot reach into it.
  DBusReader reader(bytes.substr(0, body_start), big);
  reader.MoveTo(kHeaderStart);
  const std::size_t fields_end = kHeaderStart + fields_length;
  while (reader.At() < fields_end) {
    if (!reader.Align(8)) return -1;
    const std::optional<std::uint8_t> code = reader.Byte();
    const std::optional<std::string> type = reader.Signature();
    if (!code || !type || type->size() != 1) return -1;
    std::string* text = nullptr;
    switch (*code) {
      case kPath: text = &message.path; break;
      case kInterface: text = &message.interface; break;
      case kMember: text = &message.member; break;
      case kErrorName: text = &message.error_name; break;
      case kDestination: text = &message.destination; break;
      case kSender: text = &message.sender; break;
      default: break;
    }
    if (*code == kReplySerial && *type == "u") {
      const std::optional<std::uint32_t> value = reader.Uint32();
      if (!value) return -1;
      message.reply_serial = *value;
    } else if (*code == kSignatureField && *type == "g") {
      const std::optional<std::string> value = reader.Signature();
      if (!value) return -1;
      message.signature = *value;
    } else if (text != nullptr && (*type == "s" || *type == "o")) {
      const std::optional<std::string> value = reader.String();
      if (!value) return -1;
      *text = *value;
    } else {
      // Reached by unknown codes and also by known ones with an unexpected type; both are passed
      // over.
      std::string_view skipped = *type;
      if (!reader.Skip(skipped)) return -1;
    }
  }
  // A last value that ran on into the padding also ends the loop, so the end must match exactly.
  if (reader.At() != fields_end) return -1;
  message.body = std::string(bytes.substr(body_start, body_length));
  return static_cast<long>(total);
}

std::optional<std::string> FirstString(const DBusMessage& message) {
  if (message.signature.empty() || (message.signature[0] != 's' && message.signature[0] != 'o')) return std::nullopt;
  DBusReader reader(message.body, message.big_endian);
  return reader.String();
}

// Takes the response number and the strings stored under `key`. A missing key, or one whose value
// is not "as", leaves `values` empty and is no failure; nullopt means another signature or a body
// that cannot be read by it.
std::optional<PortalResponse> ReadPortalResponse(const DBusMessage& message, std::string_view key) {
  if (message.signature != "ua{sv}") return std::nullopt;
  DBusReader reader(message.body, message.big_endian);
  PortalResponse answer;
  const std::optional<std::uint32_t> response = reader.Uint32();
  const std::optional<std::size_t> end = response ? reader.BeginArray(8) : std::nullopt;
  if (!end) return std::nullopt;
  answer.response = *response;
  while (reader.At() < *end) {
    // Each dictionary entry starts on a multiple of 8, and its value is a variant: a signature,
    // then the data.
    if (!reader.Align(8)) return std::nullopt;
    const std::optional<std::string> name = reader.String();
    const std::optional<std::string> type = name ? reader.Signature() : std::nullopt;
    if (!type) return std::nullopt;
    if (*name == key && *type == "as") {
      const std::optional<std::size_t> strings_end = reader.BeginArray(4);
      if (!strings_end) return std::nullopt;
      while (reader.At() < *strings_end) {
        std::optional<std::string> value = reader.String();
        if (!value) return std::nullopt;
        answer.values.push_back(std::move(*value));
      }
    } else {
      std::string_view skipped = *type;
      if (!reader.Skip(skipped) || !skipped.empty()) return std::nullopt;
    }
  }
  return answer;
}

std::optional<std::string> PathOfFileUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // A host part, where one is given, must be this machine's.
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  uri.remove_prefix(slash);
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // Both digits must be there, so a %2 at the end is refused without reading past it. For %20
    // the byte is 2 * 16 + 0 = 32, a space.
    const int high = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(uri[i + 2]) : -1;
    if (low < 0) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // A %00 would cut the path short wherever it is used as a C string.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

}  // namespace tamberlyx
