#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tamberlyx {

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

// Every position, 1 to 4, in order: what a command that names none works on.
std::vector<int> AllPositions();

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
