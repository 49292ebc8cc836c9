/*
 * Draws the numbered list of found games and turns one key press into an index of the search
 * result. The numbers follow the sorted paths while the caller needs a position in `search.found`,
 * so PathOrder's index vector is shared by the drawing and the final lookup. Each line is built
 * from a fresh look at the folder's saves, and is measured in screen bytes, one byte a column.
 */
#include "main/GameChoice.h"

#include <algorithm>
#include <ctime>

#include "console/Cp437.h"
#include "console/KeyCodes.h"
#include "console/Utf8.h"
#include "state/GameFiles.h"
#include "storage/NameLookup.h"
#include "storage/SavePaths.h"
#include "storage/WholeFile.h"
#include "text/ProgramTexts.h"

namespace tamberlyx {

namespace {

constexpr const char* kCutMark = "...";
// A line of the list stops short of the screen's last column, where the
// teletype would wrap.
constexpr std::size_t kLineColumns = 79;
// Width of the number and its separators for a one-digit number; ChoiceLine subtracts it when it
// works out the room for the name.
constexpr std::size_t kNumberColumns = 5;  // " 1 - "
constexpr std::size_t kFewestFolderColumns = 24;
constexpr std::size_t kMostDescriptionColumns = 24;
constexpr const char* kLastUsedMark = " (last used)";
constexpr std::size_t kMostDescriptionBytes = 1024;

// What the list says of a game folder besides its name: when its newest
// save was written, and that position's description.
struct FolderSummary {
  long long newest = 0;  // seconds since 1970, UTC; 0: no save found
  ByteString description;
};

// Goes through the positions and keeps the time and description of the latest player.dat. Whatever
// cannot be listed or found is skipped, so a folder without a usable save gives newest 0 and
// ChoiceLine shows only its name.
FolderSummary Summarize(FileSystem& files, const std::string& folder) {
  FolderSummary summary;
  const FolderEntries entries = files.ListFolder(folder);
  if (!entries) return summary;
  for (int position = 1; position <= kPositionCount; ++position) {
    const std::optional<std::string> save = FindEntry(*entries, PositionFolderName(position), EntryKind::kFolder);
    if (!save) continue;
    const std::string save_folder = JoinPathAsSpelt(folder, *save);
    const FolderEntries inside = files.ListFolder(save_folder);
    const std::optional<std::string> player =
        inside ? FindEntry(*inside, "player.dat", EntryKind::kFile) : std::nullopt;
    FileStatus status;
    // `player` is set only when `inside` could be listed, so past this line `*inside` may be
    // dereferenced.
    if (!player || files.StatusOf(JoinPathAsSpelt(save_folder, *player), true, status) != 0) continue;
    // The strict comparison lets the lower position win when two saves have the same time.
    if (status.modified <= summary.newest) continue;
    summary.newest = status.modified;
    // Cleared first, so that a newer save whose desc is missing or unreadable does not appear with
    // an older save's description.
    summary.description.clear();
    if (const std::optional<std::string> desc = FindEntry(*inside, "desc", EntryKind::kFile)) {
      const FileContents read = ReadFileAt(files, JoinPathAsSpelt(save_folder, *desc), kMostDescriptionBytes);
      if (read.outcome == ReadOutcome::kRead) summary.description = read.bytes;
    }
  }
  // The description as the position menu shows its start: up to a line's or the text's end.
  const std::size_t end = summary.description.find_first_of(std::string("\0\r\n", 3));
  // The set searched for includes the zero byte, so text after a terminator inside the file is
  // dropped too.
  if (end != std::string::npos) summary.description.resize(end);
  return summary;
}

// The local date and time of `seconds` since 1970: "2026-12-21 14:03".
std::string LocalTime(long long seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  const std::tm* local = std::localtime(&time);
  // A time that localtime cannot represent gives an empty text instead of a null pointer handed to
  // strftime.
  if (local == nullptr) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
  return text;
}

// The line of the list for `folder`, in the screen's bytes, at most 79 columns.
ByteString ChoiceLine(int number, const std::string& folder, const FolderSummary& summary, bool last_used) {
  const std::string mark = last_used ? kLastUsedMark : "";
  std::string tail;
  ByteString description = summary.description;
  if (summary.newest != 0) tail = "  " + LocalTime(summary.newest);
  if (summary.newest != 0 && !description.empty()) {
    if (description.size() > kMostDescriptionColumns) description.resize(kMostDescriptionColumns);
    tail += "  " + description;
  }
  // With the mark (12 columns) the room is 79 - 5 - 12 = 62. A tail with the time and a full
  // description takes 2 + 16 + 2 + 24 = 44, which would leave the name 18 columns, so the minimum
  // of 24 applies. The line then comes to 85 columns and the final resize drops the last 6 of the
  // description. Without the mark the name gets 74 - 44 = 30. The inner min keeps the unsigned
  // subtraction from wrapping.
  const std::size_t room = kLineColumns - kNumberColumns - mark.size();
  const std::size_t name_columns = std::max(kFewestFolderColumns, room - std::min(room, tail.size()));
  ByteString line = " " + std::to_string(number) + " - " + ScreenFolderName(folder, name_columns) + mark + tail;
  if (line.size() > kLineColumns) line.resize(kLineColumns);
  return line;
}

// The folders' indexes in `search`, in the order of their paths.
std::vector<std::size_t> PathOrder(const GameSearch& search) {
  std::vector<std::size_t> order(search.found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indexes are sorted rather than paths, so `search` stays untouched and a choice can be mapped
  // back to it. Paths compare by their character codes, not by a language's rules.
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return search.found[a] < search.found[b]; });
  return order;
}

void DrawChoice(Console& console, FileSystem& files, const GameSearch& search,
                const std::vector<std::size_t>& order) {
  const int count = static_cast<int>(order.size());
  console.ClearScreen();
  console.PrintLine(kProgramTitle);
  console.PrintText("by ");
  console.PrintLine(kCreditName);
  console.PrintLine("");
  console.PrintLine("I have found UnderWorld in more than one folder on this computer:");
  console.PrintLine("");
  for (int number = 1; number <= count; ++number) {
    const std::string& folder = search.found[order[static_cast<std::size_t>(number - 1)]];
    // An empty `last_used` marks nothing; otherwise the path must match exactly, letter case
    // included.
    const bool last_used = !search.last_used.empty() && folder == search.last_used;
    console.PrintLine(ChoiceLine(number, folder, Summarize(files, folder), last_used));
  }
  console.PrintLine("");
  console.PrintText("Choose the game to edit [1.." + std::to_string(count) + "] or [Q] to quit: ");
}

// Waits for q, Q, Esc (0 then) or a digit from 1 to `count`; other keys do nothing.
int WaitForNumber(Console& console, int count) {
  for (;;) {
    const KeyCode key = console.WaitKey().InSmallLetters();
    // The key is already in small letters, so 'q' covers Q as well. 0 can mean quit because the
    // list starts at 1.
    if (key.Types('q') || key.Types(kEscape)) return 0;
    // With a count of 3, '1' to '3' pass, and '3' - '0' gives 3.
    if (key.character >= '1' && key.character < '1' + count) return key.character - '0';
  }
}

}  // namespace

ByteString ScreenFolderName(const std::string& folder, std::size_t columns) {
  ByteString shown;
  // One character is decoded at a time and adds exactly one byte, which is why size() can later be
  // compared with columns. The loop relies on `read.length` being at least 1, for invalid bytes as
  // well.
  for (std::size_t at = 0; at < folder.size();) {
    const Utf8Read read = ReadUtf8(std::string_view(folder).substr(at));
    at += read.length;
    const char32_t c = read.character;
    if (read.valid && c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      // Only characters from 0xA0 up are looked up; control characters, 0x7F and 0x80 to 0x9F
      // become '?' and so cannot act on the screen.
      const std::optional<std::uint8_t> byte = read.valid && c >= 0xA0 ? Cp437Byte(c) : std::nullopt;
      shown += byte ? static_cast<char>(*byte) : '?';
    }
  }
  const std::size_t mark = std::string(kCutMark).size();
  // The end is kept because it names the folder itself. For 30 bytes in 24 columns, the last 21
  // follow the three dots. With 3 columns or fewer there is no room beyond the mark and the text
  // stays uncut.
  if (shown.size() > columns && columns > mark) shown = kCutMark + shown.substr(shown.size() - (columns - mark));
  return shown;
}

std::optional<std::size_t> ChooseGameFolder(Console& console, FileSystem& files, const GameSearch& search) {
  const std::vector<std::size_t> order = PathOrder(search);
  DrawChoice(console, files, search, order);
  const int number = WaitForNumber(console, static_cast<int>(order.size()));
  if (number == 0) {
    // Esc is echoed as Q too, since both keys give 0.
    console.PrintLine("Q");
    return std::nullopt;
  }
  console.PrintLine(OneByte('0' + number));
  // Numbers start at 1 and `order` at 0; the value stored there is the index in `search.found`.
  return order[static_cast<std::size_t>(number - 1)];
}

}  // namespace tamberlyx
