#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tamberlyx {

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

// show: the positions asked for, in the order given (empty for all four).
struct ShowRequest {
  std::vector<int> positions;
  OutputFormat format = OutputFormat::kTable;
  KeyChoice key;
};

// set: one position and its new values, in attribute order.
struct SetRequest {
  int position = 1;
  std::vector<NewValue> values;
  bool dry_run = false;
  KeyChoice key;
};

// restore: one position and the kept copy to go back to ("" for PLAYER.OLD).
struct RestoreRequest {
  int position = 1;
  std::string when;
};

// history: the positions asked for, in the order given (empty for all four).
struct HistoryRequest {
  std::vector<int> positions;
  KeyChoice key;
};

// A command's checked request: each command has its own.
using CommandRequest = std::variant<ShowRequest, SetRequest, RestoreRequest, HistoryRequest>;

// The position 1 to 4 that `text` names, or nullopt with `error` set to why it names none.
std::optional<int> ParsePosition(const std::string& text, std::string& error);

// The new values that NAME=VALUE `pairs` give, in attribute order: an
// attribute named on its own takes its own value over a group's, and no
// attribute is named twice on its own or by two groups; false with `error` set.
bool GatherValues(const std::vector<std::string>& pairs, std::vector<NewValue>& values, std::string& error);

// The key `--known` (NAME=VALUE of one attribute) chooses; false with `error` set.
bool ReadKnown(const std::string& text, KeyChoice& key, std::string& error);

// The key `--key` (0 to 255) chooses; false with `error` set.
bool ReadKey(const std::string& text, KeyChoice& key, std::string& error);

}  // namespace tamberlyx
