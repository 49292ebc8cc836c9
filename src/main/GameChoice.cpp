/*
 * Asks the user which of several game folders to edit. ChooseGameFolder draws the list, waits for
 * a key that counts, shows the answer after the prompt and turns the number into an index. Folder
 * names pass through ScreenFolderName first, since the screen takes code page 437 bytes and has
 * limited width.
 */
#include "main/GameChoice.h"

#include "console/Cp437.h"
#include "console/KeyCodes.h"
#include "console/Utf8.h"
#include "state/ProgramTexts.h"

namespace tamberlyx {

namespace {

// The columns a folder's name has after the number, the blank and the hyphen.
constexpr std::size_t kNameColumns = 75;
constexpr const char* kCutMark = "...";

void DrawChoice(Console& console, const GameSearch& search) {
  const int count = static_cast<int>(search.found.size());
  console.ClearScreen();
  console.PrintLine(kProgramTitle);
  console.PrintText("by ");
  console.PrintLine(kCreditName);
  console.PrintLine("");
  console.PrintLine("I have found UnderWorld in more than one folder on this computer:");
  console.PrintLine("");
  for (int number = 1; number <= count; ++number) {
    console.PrintNumber(number, false);
    console.PrintText("- ");
    console.PrintLine(ScreenFolderName(search.found[static_cast<std::size_t>(number - 1)], kNameColumns));
  }
  console.PrintLine("");
  if (search.last_used_found) console.PrintLine("Number 1 is the folder you chose the last time.");
  console.PrintText("Choose the game to edit [1.." + std::to_string(count) + "] or [Q] to quit: ");
}

// Waits for q, Q, Esc (0 then) or a digit from 1 to `count`; other keys do nothing.
int WaitForNumber(Console& console, int count) {
  for (;;) {
    const KeyString key = LowerCase(console.WaitKey());
    if (key == "q" || key == OneByte(kEscape)) return 0;
    // With a count of 3, '1' to '3' pass and '2' returns 2. Numbers start at 1, which leaves 0
    // free to mean quit.
    if (key.size() == 1 && key[0] >= '1' && key[0] < '1' + count) return key[0] - '0';
  }
}

}  // namespace

ByteString ScreenFolderName(const std::string& folder, std::size_t columns) {
  ByteString shown;
  for (std::size_t at = 0; at < folder.size();) {
    const Utf8Read read = ReadUtf8(std::string_view(folder).substr(at));
    // Moves on for bad UTF-8 as well, which then becomes one "?" for each read.
    at += read.length;
    const char32_t c = read.character;
    if (read.valid && c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      // 0x7F to 0x9F are control characters and get "?" without asking the code page.
      const std::optional<std::uint8_t> byte = read.valid && c >= 0xA0 ? Cp437Byte(c) : std::nullopt;
      shown += byte ? static_cast<char>(*byte) : '?';
    }
  }
  const std::size_t mark = std::string(kCutMark).size();
  // Each character is one byte by now, so the size is the width. An 80-byte name in 75 columns
  // becomes "..." and its last 72 bytes. With 3 columns or fewer the name is left uncut, as the
  // mark alone would fill them.
  if (shown.size() > columns && columns > mark) shown = kCutMark + shown.substr(shown.size() - (columns - mark));
  return shown;
}

std::optional<std::size_t> ChooseGameFolder(Console& console, const GameSearch& search) {
  const int count = static_cast<int>(search.found.size());
  DrawChoice(console, search);
  const int number = WaitForNumber(console, count);
  // Esc is shown as "Q" too.
  if (number == 0) {
    console.PrintLine("Q");
    return std::nullopt;
  }
  console.PrintLine(OneByte('0' + number));
  return static_cast<std::size_t>(number - 1);
}

}  // namespace tamberlyx
