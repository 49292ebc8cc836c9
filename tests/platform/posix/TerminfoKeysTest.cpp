#include "platform/posix/TerminfoKeys.h"

#include <curses.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <deque>
#include <set>
#include <string>

#include "console/KeyDecoder.h"

namespace tamberlyx {
namespace {

// The names of every terminfo entry this system has.
std::set<std::string> EveryEntry() {
  std::set<std::string> names;
  for (const char* root : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    DIR* top = opendir(root);
    if (top == nullptr) continue;
    while (const dirent* letter = readdir(top)) {
      if (letter->d_name[0] == '.') continue;
      const std::string folder = std::string(root) + "/" + letter->d_name;
      DIR* entries = opendir(folder.c_str());
      if (entries == nullptr) continue;
      while (const dirent* entry = readdir(entries)) {
        if (entry->d_name[0] != '.') names.insert(entry->d_name);
      }
      closedir(entries);
    }
    closedir(top);
  }
  return names;
}

// A key that some prompt acts on: a letter, digit or sign, Enter, Esc or
// Backspace. Keys without a character (0 and a scan code) and other control
// codes act nowhere.
bool Acts(const KeyString& key) {
  if (key.size() != 1) return false;
  const auto byte = static_cast<unsigned char>(key[0]);
  return (byte >= 0x20 && byte < 0x7F) || byte == 8 || byte == 13 || byte == 27;
}

TEST(TerminfoKeysTest, NoKeyWithoutACharacterActsOnAnyTerminalThatCanShowTheScreens) {
  const int null_fd = open("/dev/null", O_WRONLY);
  int entries = 0;
  int keys = 0;
  for (const std::string& name : EveryEntry()) {
    int status = 0;
    if (setupterm(name.c_str(), null_fd, &status) != OK) continue;
    if (cursor_address != nullptr && clear_screen != nullptr) {
      ++entries;
      const std::vector<KnownSequence> known = TerminfoKeySequences();
      std::set<std::string> typing;
      for (const KnownSequence& sequence : known) {
        if (sequence.key.kind == NamedKey::Kind::kCharacter) typing.insert(sequence.bytes);
      }
      for (const KnownSequence& sequence : known) {
        // Backspace, keypad Enter and the keypad's signs type their
        // character, and so does another key that sends the same (Left as ^H
        // where Backspace is ^H too).
        if (typing.count(sequence.bytes) != 0) continue;
        ++keys;
        KeyDecoder decoder(true, known);
        std::deque<KeyString> decoded;
        decoder.Feed(sequence.bytes, decoded);
        decoder.Pause(decoded);
        for (const KeyString& key : decoded) {
          EXPECT_FALSE(Acts(key)) << name << ": " << testing::PrintToString(sequence.bytes) << " gives "
                                  << testing::PrintToString(key);
        }
      }
    }
    del_curterm(cur_term);
  }
  close(null_fd);
  std::printf("walked %d entries with cup and clear, %d key sequences\n", entries, keys);
  // The walk must have found the database, ncurses-term's included.
  EXPECT_GT(entries, 2000);
}

}  // namespace
}  // namespace tamberlyx
