#include "platform/posix/TypedFolderPath.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/LocaleGlyphs.h"
#include "console/Utf8.h"
#include "console/WrappedLines.h"
#include "platform/posix/WrappedMessages.h"

namespace tamberlyx {

namespace {

constexpr const char* kQuestion[] = {"Type the path of the game's folder, the one that holds SAVE1 to SAVE4.",
                                     "Tab completes a folder's name; Esc or an empty line gives up."};
constexpr const char* kPrompt = "Folder: ";
constexpr char kTab = '\t';
constexpr char kEscape = 27;
constexpr char kCtrlC = 3;
constexpr char kCtrlD = 4;
constexpr char kCtrlU = 21;
// How long the rest of a key's sequence may take after its Esc.
constexpr int kEscapeMilliseconds = 25;

void Write(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t count = write(2, text.data() + at, text.size() - at);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    at += static_cast<std::size_t>(count);
  }
}

// Reads one byte of standard input within `milliseconds` (-1: no limit); nullopt at its end or after the time.
std::optional<char> ReadByte(int milliseconds) {
  for (;;) {
    pollfd wait{0, POLLIN, 0};
    const int ready = poll(&wait, 1, milliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char byte = 0;
    const ssize_t count = read(0, &byte, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::nullopt;
    return byte;
  }
}

// The terminal reads keys one at a time, without echo, while this lives.
class KeysOneByOne {
 public:
  KeysOneByOne() : held_(tcgetattr(0, &saved_) == 0) {
    if (!held_) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSAFLUSH, &raw);
  }
  ~KeysOneByOne() { Restore(); }
  KeysOneByOne(const KeysOneByOne&) = delete;
  KeysOneByOne& operator=(const KeysOneByOne&) = delete;
  void Restore() {
    if (held_) tcsetattr(0, TCSAFLUSH, &saved_);
    held_ = false;
  }

 private:
  termios saved_{};
  bool held_;
};

// `bytes` as the terminal may be sent them: each character that is no
// control character as it is (only ASCII outside a UTF-8 locale), anything
// else as "?".
std::string Shown(const std::string& bytes) {
  std::string shown;
  const bool utf8 = LocaleIsUtf8();
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Read read = ReadUtf8(std::string_view(bytes).substr(at));
    // Outside a UTF-8 locale a byte of 0x80 or above could act as a C1 control.
    const bool plain = read.valid && read.character >= 0x20 && read.character != 0x7F &&
                       (read.character < 0x80 || (utf8 && read.character >= 0xA0));
    shown += plain ? bytes.substr(at, read.length) : "?";
    at += read.length;
  }
  return shown;
}

// `line` wrapped to the terminal's width as the messages are (less `room`
// columns, kept for what follows it), each line ended as the terminal needs
// while it reads keys one by one.
std::string WrappedForTerminal(const std::string& line, std::size_t room = 0) {
  const std::size_t width = MessageWidth();
  std::string wrapped = WrapLine(line, width > room ? width - room : width);
  for (std::size_t at = 0; (at = wrapped.find('\n', at)) != std::string::npos; at += 2) wrapped.insert(at, "\r");
  return wrapped;
}

// The line being typed: its bytes, a character at a time, as the terminal shows them.
class TypedLine {
 public:
  // Adds a byte the terminal sent, and echoes it: a byte that continues a character joins it.
  void Type(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x80 && value < 0xC0 && !pieces_.empty()) {
      pieces_.back() += byte;
    } else {
      pieces_.emplace_back(1, byte);
    }
    text_ += byte;
    Write(std::string(1, byte));
  }
  // Adds the bytes of a name from the disk, a character at a time.
  void Add(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t length = ReadUtf8(std::string_view(bytes).substr(at)).length;
      pieces_.push_back(bytes.substr(at, length));
      Write(Shown(pieces_.back()));
      at += length;
    }
    text_ += bytes;
  }
  void RemoveLast() {
    if (pieces_.empty()) return;
    text_.erase(text_.size() - pieces_.back().size());
    pieces_.pop_back();
    Write("\b \b");
  }
  void Clear() {
    while (!pieces_.empty()) RemoveLast();
  }
  // Shows the line again after the prompt, on a line of its own.
  void ShowAgain() const {
    std::string shown;
    for (const std::string& piece : pieces_) shown += Shown(piece);
    Write(kPrompt + shown);
  }
  const std::string& Text() const { return text_; }

 private:
  std::vector<std::string> pieces_;
  std::string text_;
};

// Passes over the rest of a key's sequence after its Esc; false for an Esc on its own.
bool SkipKeySequence() {
  bool more = false;
  while (ReadByte(kEscapeMilliseconds)) more = true;
  return more;
}

// Gives the terminal back and ends the program by SIGINT, as Ctrl+C does elsewhere.
[[noreturn]] void EndAsCtrlCDoes(KeysOneByOne& keys) {
  Write("\r\n");
  keys.Restore();
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  std::_Exit(128 + SIGINT);
}

void Complete(TypedLine& line, FileSystem& files, const std::string& home) {
  const FolderCompletion completion = CompleteFolderPath(files, line.Text(), home);
  if (completion.text.size() > line.Text().size()) {
    line.Add(completion.text.substr(line.Text().size()));
    return;
  }
  if (completion.choices.empty()) {
    Write("\a");
    return;
  }
  std::string list = "\r\n";
  for (const std::string& name : completion.choices) list += Shown(name) + "/  ";
  Write(list + "\r\n");
  line.ShowAgain();
}

}  // namespace

std::string ExpandHome(const std::string& typed, const std::string& home) {
  if (home.empty() || typed.empty() || typed[0] != '~') return typed;
  if (typed.size() == 1) return home;
  return typed[1] == '/' ? home + typed.substr(1) : typed;
}

FolderCompletion CompleteFolderPath(FileSystem& files, const std::string& typed, const std::string& home) {
  FolderCompletion completion{typed, {}};
  if (typed == "~") {
    completion.text = "~/";
    return completion;
  }
  const std::size_t slash = typed.rfind('/');
  const std::string before = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
  const std::string start = slash == std::string::npos ? typed : typed.substr(slash + 1);
  std::string folder = before.empty() ? "" : ExpandHome(before, home);
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const FolderEntries entries = files.ListFolder(folder);
  if (!entries) return completion;
  std::vector<std::string> names;
  for (const FolderEntry& entry : *entries) {
    if (entry.kind != EntryKind::kFolder || entry.name.compare(0, start.size(), start) != 0) continue;
    if (entry.name[0] == '.' && (start.empty() || start[0] != '.')) continue;
    names.push_back(entry.name);
  }
  if (names.empty()) return completion;
  std::sort(names.begin(), names.end());
  if (names.size() == 1) {
    completion.text = before + names.front() + "/";
    return completion;
  }
  std::size_t common = names.front().size();
  for (const std::string& name : names) {
    std::size_t same = 0;
    while (same < common && same < name.size() && name[same] == names.front()[same]) ++same;
    common = same;
  }
  if (common > start.size()) {
    completion.text = before + names.front().substr(0, common);
  } else {
    completion.choices = std::move(names);
  }
  return completion;
}

bool AskYesOrNoOnTerminal(const std::string& question) {
  KeysOneByOne keys;
  // The answer follows the question's last line, after a blank.
  std::string asked = WrappedForTerminal(Shown(question), 2);
  asked.resize(asked.size() - 2);
  Write(asked + " ");
  for (;;) {
    const std::optional<char> byte = ReadByte(-1);
    if (byte == kCtrlC) EndAsCtrlCDoes(keys);
    if (!byte || *byte == 'n' || *byte == 'N' || (*byte == kEscape && !SkipKeySequence())) {
      Write("N\r\n");
      return false;
    }
    if (*byte == 'y' || *byte == 'Y') {
      Write("Y\r\n");
      return true;
    }
  }
}

std::optional<std::string> AskTypedFolder(FileSystem& files, const std::string& home) {
  KeysOneByOne keys;
  std::string question;
  for (const char* line : kQuestion) question += WrappedForTerminal(line);
  Write(question + kPrompt);
  TypedLine line;
  for (;;) {
    const std::optional<char> byte = ReadByte(-1);
    if (!byte || (*byte == kCtrlD && line.Text().empty())) break;
    if (*byte == kCtrlC) EndAsCtrlCDoes(keys);
    if (*byte == kEscape) {
      if (SkipKeySequence()) continue;
      line.Clear();
      break;
    }
    if (*byte == '\r' || *byte == '\n') break;
    if (*byte == kTab) {
      Complete(line, files, home);
    } else if (*byte == 127 || *byte == 8) {
      line.RemoveLast();
    } else if (*byte == kCtrlU) {
      line.Clear();
    } else if (static_cast<unsigned char>(*byte) >= 0x20) {
      line.Type(*byte);
    }
  }
  Write("\r\n");
  if (line.Text().empty()) return std::nullopt;
  return ExpandHome(line.Text(), home);
}

}  // namespace tamberlyx
