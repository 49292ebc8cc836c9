/*
 * Asks the desktop portal for a folder by speaking the D-Bus protocol directly over a Unix socket.
 * A connection object finds the bus, authenticates, and then sends numbered calls and picks their
 * answers out of one stream of incoming bytes. The chooser works in a fixed order: open the
 * connection, predict the request's path from the bus name and a token, subscribe to that path,
 * call OpenFile, then wait for the Response signal. Failures along the way give a default answer,
 * while the user's cancelling is reported as its own outcome.
 */
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/posix/DBusWire.h"
#include "platform/posix/FolderChoosers.h"

namespace tamberlyx {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kBusName = "org.freedesktop.DBus";
// How long the bus and the portal have to answer a call; the player's own
// time in the chooser has no limit.
constexpr int kCallMilliseconds = 25000;

// The socket address of the session bus, as DBUS_SESSION_BUS_ADDRESS names
// it (unix:path= or unix:abstract=), else $XDG_RUNTIME_DIR/bus.
std::optional<sockaddr_un> SessionBusAddress(socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path;
  bool abstract = false;
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A variable that is set but empty counts as unset, so the runtime folder is tried. One that
  // names another transport ends the search instead.
  if (named != nullptr && *named != '\0') {
    std::string text = named;
    // Entries are separated by semicolons, and the first one alone is used.
    text = text.substr(0, text.find(';'));
    if (text.compare(0, 5, "unix:") != 0) return std::nullopt;
    // Walks the comma-separated pairs after "unix:". In "unix:path=/run/user/1000/bus,guid=ab" the
    // first pair gives the path and the second is passed over.
    for (std::size_t at = 5; at < text.size();) {
      std::size_t end = text.find(',', at);
      if (end == std::string::npos) end = text.size();
      const std::string pair = text.substr(at, end - at);
      if (pair.compare(0, 5, "path=") == 0) path = pair.substr(5);
      if (pair.compare(0, 9, "abstract=") == 0) {
        path = pair.substr(9);
        abstract = true;
      }
      at = end + 1;
    }
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    path = std::string(runtime) + "/bus";
  }
  // Leaves room in sun_path for one byte more than the name: the leading zero of an abstract name
  // or the closing zero of a path.
  if (path.empty() || path.size() + 1 >= sizeof(address.sun_path)) return std::nullopt;
  const std::size_t offset = abstract ? 1 : 0;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // An abstract name is measured exactly, as trailing zeros would become part of it. The 18
  // characters of "/run/user/1000/bus" add 19 with the closing zero; an abstract name of 18 adds
  // 19 with its leading zero.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  return address;
}

// One connection to the session bus, as this process's own name on it.
class BusConnection {
 public:
  BusConnection() = default;
  ~BusConnection() {
    if (socket_ >= 0) close(socket_);
  }
  // The connection owns its socket; a copy would close the same descriptor a second time.
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  // Connects, authenticates as this user and says Hello; false where no bus answers.
  bool Open() {
    socklen_t length = 0;
    const std::optional<sockaddr_un> address = SessionBusAddress(length);
    if (!address) return false;
    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0 || connect(socket_, reinterpret_cast<const sockaddr*>(&*address), length) != 0) return false;
    std::string uid = std::to_string(getuid());
    std::string hex;
    // EXTERNAL takes the user id as the hex of its decimal digits' characters: 1000 becomes
    // "31303030".
    for (const char c : uid) {
      static const char* const kDigits = "0123456789abcdef";
      hex += kDigits[(c >> 4) & 0xF];
      hex += kDigits[c & 0xF];
    }
    // The protocol wants a single zero byte before the first command. It is built as a string of
    // its own because a literal would end at it.
    if (!Send(std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n")) return false;
    const std::optional<std::string> line = ReadLine();
    if (!line || line->compare(0, 3, "OK ") != 0 || !Send("BEGIN\r\n")) return false;
    // Hello has to be the first message after BEGIN. Its reply carries the unique name, which
    // RequestPath needs later.
    DBusMessage hello = Call(kBusName, "/org/freedesktop/DBus", kBusName, "Hello", "", "");
    const std::optional<DBusMessage> reply = AwaitReply(hello.serial);
    const std::optional<std::string> name = reply ? FirstString(*reply) : std::nullopt;
    if (!name) return false;
    name_ = *name;
    return true;
  }

  // Sends a method call; the message as sent (its serial names the reply).
  DBusMessage Call(const std::string& destination, const std::string& path, const std::string& interface,
                   const std::string& member, const std::string& signature, const std::string& body) {
    DBusMessage call;
    call.type = DBusType::kCall;
    // Raised before use, so the first serial is 1; D-Bus does not allow 0.
    call.serial = ++serial_;
    call.destination = destination;
    call.path = path;
    call.interface = interface;
    call.member = member;
    call.signature = signature;
    call.body = body;
    sent_ = Send(EncodeDBusMessage(call));
    return call;
  }

  // The reply (or the error) to the call numbered `serial`; nullopt when
  // the bus ends or says nothing in time.
  std::optional<DBusMessage> AwaitReply(std::uint32_t serial) {
    while (std::optional<DBusMessage> message = Next(kCallMilliseconds)) {
      if ((message->type == DBusType::kReturn || message->type == DBusType::kError) &&
          message->reply_serial == serial) {
        return message;
      }
      // Messages are taken off the stream as they are read, so a Response arriving ahead of the
      // awaited reply is kept here for AwaitResponse.
      if (message->type == DBusType::kSignal && message->member == "Response") pending_ = message;
    }
    return std::nullopt;
  }

  // The Response signal of the request at `path`, however long it takes.
  std::optional<DBusMessage> AwaitResponse(const std::string& path) {
    if (pending_ && pending_->path == path) return pending_;
    while (std::optional<DBusMessage> message = Next(-1)) {
      if (message->type == DBusType::kSignal && message->member == "Response" && message->path == path) {
        return message;
      }
    }
    return std::nullopt;
  }

  const std::string& Name() const { return name_; }
  bool Sent() const { return sent_; }

 private:
  bool Send(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      // MSG_NOSIGNAL turns a closed bus into an error return, where SIGPIPE would by default end
      // the program.
      const ssize_t count = send(socket_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return false;
      at += static_cast<std::size_t>(count);
    }
    return true;
  }

  // Reads more of the bus's bytes within `milliseconds` (-1: no limit); false at its end.
  bool Fill(int milliseconds) {
    pollfd wait{socket_, POLLIN, 0};
    const int ready = poll(&wait, 1, milliseconds);
    // An interrupted wait reports success with nothing added; the callers loop, look at input_
    // again and wait anew.
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t count = read(socket_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) return true;
    if (count <= 0) return false;
    input_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  std::optional<std::string> ReadLine() {
    for (;;) {
      const std::size_t end = input_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = input_.substr(0, end);
        // Whatever follows the line stays in input_, where Next finds it.
        input_.erase(0, end + 2);
        return line;
      }
      if (input_.size() > 4096 || !Fill(kCallMilliseconds)) return std::nullopt;
    }
  }

  std::optional<DBusMessage> Next(int milliseconds) {
    for (;;) {
      DBusMessage message;
      // Decodes before waiting, since one read may have brought several messages and no further
      // bytes need come.
      const long used = DecodeDBusMessage(input_, message);
      if (used < 0) return std::nullopt;
      if (used > 0) {
        input_.erase(0, static_cast<std::size_t>(used));
        return message;
      }
      if (!Fill(milliseconds)) return std::nullopt;
    }
  }

  int socket_ = -1;
  std::uint32_t serial_ = 0;
  std::string input_;
  std::string name_;
  bool sent_ = false;
  std::optional<DBusMessage> pending_;
};

// The path the portal gives the request of the caller `name` with `token`.
std::string RequestPath(const std::string& name, const std::string& token) {
  // Follows the portal's naming rule: ":1.42" loses its colon and its dot becomes an underscore,
  // giving ".../request/1_42/" and the token.
  std::string sender = name.empty() || name[0] != ':' ? name : name.substr(1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// Starts one entry of an a{sv} dictionary: the key, then the variant's type. The caller must write
// a value of exactly that type next.
void PutOption(DBusWriter& body, const std::string& name, const char* type) {
  body.BeginStruct();
  body.String(name);
  body.Signature(type);
}

// OpenFile's arguments: no parent window, the title, and the options.
std::string OpenFileBody(const std::string& title, const std::string& token, const std::string& start_folder) {
  DBusWriter body;
  body.String("");
  body.String(title);
  const DBusWriter::ArrayMark options = body.BeginArray(8);
  PutOption(body, "handle_token", "s");
  body.String(token);
  PutOption(body, "directory", "b");
  body.Boolean(true);
  PutOption(body, "modal", "b");
  body.Boolean(true);
  if (!start_folder.empty()) {
    PutOption(body, "current_folder", "ay");
    // The folder goes as raw bytes, since a path need not be UTF-8, with a closing zero counted in
    // the array. This inner array must be ended before the options are.
    const DBusWriter::ArrayMark bytes = body.BeginArray(1);
    for (const char c : start_folder) body.Byte(static_cast<std::uint8_t>(c));
    body.Byte(0);
    body.EndArray(bytes);
  }
  body.EndArray(options);
  return body.Bytes();
}

std::string MatchRule(const std::string& path) {
  DBusWriter body;
  body.String("type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" + path + "'");
  return body.Bytes();
}

}  // namespace

FolderAnswer ChooseFolderThroughPortal(const std::string& title, const std::string& start_folder) {
  BusConnection bus;
  if (!bus.Open()) return {};
  // Process id and clock keep requests apart; letters, digits and underscores are all an object
  // path element may hold.
  const std::string token = "tamberlyx" + std::to_string(getpid()) + "_" +
                            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
  std::string path = RequestPath(bus.Name(), token);
  // Subscribed before OpenFile is called, so that a quick answer cannot be sent before the bus
  // knows to pass it on.
  const DBusMessage match = bus.Call(kBusName, "/org/freedesktop/DBus", kBusName, "AddMatch", "s", MatchRule(path));
  if (!bus.AwaitReply(match.serial)) return {};
  const DBusMessage open = bus.Call(kPortalName, kPortalPath, "org.freedesktop.portal.FileChooser", "OpenFile",
                                    "ssa{sv}", OpenFileBody(title, token, start_folder));
  const std::optional<DBusMessage> reply = bus.AwaitReply(open.serial);
  // An error reply, as when no portal is running, ends here with the default answer.
  if (!reply || reply->type != DBusType::kReturn) return {};
  // A portal older than handle_token names a request path of its own.
  if (const std::optional<std::string> named = FirstString(*reply); named && *named != path) path = *named;
  const std::optional<DBusMessage> signal = bus.AwaitResponse(path);
  const std::optional<PortalResponse> response = signal ? ReadPortalResponse(*signal, "uris") : std::nullopt;
  if (!response) return {};
  if (response->response == 1) return {FolderOutcome::kCancelled, ""};
  // Any other nonzero response, or success without a URI, counts as no answer.
  if (response->response != 0 || response->values.empty()) return {};
  const std::optional<std::string> folder = PathOfFileUri(response->values.front());
  if (!folder) return {};
  return {FolderOutcome::kChosen, *folder};
}

}  // namespace tamberlyx
