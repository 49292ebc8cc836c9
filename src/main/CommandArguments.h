#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tamberlyx {

enum class CommandName { kShow, kSet, kRestore, kHistory };

enum class OutputFormat { kTable, kJson, kCsv };

// How the values of a player.dat are decoded: with its key byte, a key given
// outright (--key), or the key that makes one attribute read as a known value (--known).
struct KeyChoice {
  enum class Kind { kFileByte, kGiven, kKnown } kind = Kind::kFileByte;
  int key = 0;    // kGiven
  int index = 0;  // kKnown: the attribute and its value
  int value = 0;
};

// One attribute to set and its new value.
struct NewValue {
  int index;
  int value;
};

// A command line of a command, every part checked.
struct CommandRequest {
  CommandName command = CommandName::kShow;
  std::string game_folder;     // -C; "" for the current folder
  std::vector<int> positions;  // in the order given; empty for all four (show, history)
  OutputFormat format = OutputFormat::kTable;
  std::vector<NewValue> values;  // set: in attribute order
  bool dry_run = false;
  KeyChoice key;
  std::string when;  // restore: the kept copy, "" for PLAYER.OLD
};

// The command named `word`, if it names one.
std::optional<CommandName> CommandNamed(const std::string& word);

// The request of `arguments` (the command's name among them, -C anywhere
// before "--"), or nullopt with `error` set to the one-line reason it is refused.
std::optional<CommandRequest> ParseCommand(const std::vector<std::string>& arguments, std::string& error);

}  // namespace tamberlyx
