/*
 * Turns the text of command arguments into positions, attribute values and key choices. NAME=VALUE
 * arguments all go through ParsePair, which resolves the name to a list of attribute indexes and
 * checks the number; the callers then treat a list of one as a single attribute and a longer one
 * as a group. Each failure returns early with a message in `error`, and the results are written
 * only once everything has been checked.
 */
#include "main/CommandArguments.h"

#include <array>

#include "attributes/AttributeCodec.h"
#include "console/QuotedText.h"
#include "main/NearestName.h"
#include "text/ByteString.h"

namespace tamberlyx {

namespace {

constexpr int kFirstSkill = 3;  // Attack; the skills run from D to W

// A whole number 0..255 written in decimal digits alone.
std::optional<int> ParseValue(const std::string& text) {
  // Nine digits at most keep the sum below within an int. Leading zeros count towards the nine, so
  // 007 is 7 but ten digits are refused whatever their value.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 255) return std::nullopt;
  return value;
}

// The attributes `name` stands for: a letter, a name in any case, skills or all.
std::vector<int> AttributesNamed(const std::string& name) {
  const std::string upper = UpperCase(name);
  if (upper.size() == 1 && upper[0] >= 'A' && upper[0] < 'A' + kAttributeCount) return {upper[0] - 'A'};
  std::vector<int> group;
  // For a name that is no group the loop starts at its own end and adds nothing, so the search
  // through the table follows.
  const int first = upper == "ALL" ? 0 : upper == "SKILLS" ? kFirstSkill : kAttributeCount;
  for (int i = first; i < kAttributeCount; ++i) group.push_back(i);
  if (!group.empty()) return group;
  for (int i = 0; i < kAttributeCount; ++i) {
    if (upper == UpperCase(std::string(AttributeNameTable[i]))) return {i};
  }
  return {};
}

const std::string kNameChoices =
    "a letter A to W, a name (Strength, Dexterity, Intelligence, Attack ... Swimming), skills (Attack to "
    "Swimming) or all";

struct Pair {
  std::vector<int> indexes;
  int value = 0;
};

// NAME=VALUE, checked; nullopt with `error` set when it is not one.
std::optional<Pair> ParsePair(const std::string& text, std::string& error) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    error = QuoteName(text) + " is not NAME=VALUE.";
    return std::nullopt;
  }
  Pair pair{AttributesNamed(text.substr(0, equals)), 0};
  if (pair.indexes.empty()) {
    error = QuoteName(text.substr(0, equals)) + " names no attribute: give " + kNameChoices + ".";
    const std::vector<std::string> names(AttributeNameTable.begin(), AttributeNameTable.end());
    // The suggestion is added on a line of its own, and only where a near name is found.
    if (std::optional<std::string> near = NearestName(text.substr(0, equals), names)) {
      error += "\n" + DidYouMean(*near);
    }
    return std::nullopt;
  }
  const std::optional<int> value = ParseValue(text.substr(equals + 1));
  if (!value) {
    error = QuoteName(text) + ": the value must be from 0 to 255, inclusive.";
    return std::nullopt;
  }
  pair.value = *value;
  return pair;
}

}  // namespace

std::vector<int> AllPositions() {
  std::vector<int> positions;
  for (int position = 1; position <= kPositionCount; ++position) positions.push_back(position);
  return positions;
}

std::optional<int> ParsePosition(const std::string& text, std::string& error) {
  if (text.size() == 1 && text[0] >= '1' && text[0] < '1' + kPositionCount) return text[0] - '0';
  error = QuoteName(text) + " is no position: the positions are 1, 2, 3 and 4";
  // What stands where a position goes is most often the game folder.
  if (text.size() > 1) error += "; a game folder is given as -C GAMEDIR";
  error += ".";
  return std::nullopt;
}

// Values for single attributes and for groups are kept apart until the end, so the order of the
// arguments does not matter: skills=50 with attack=90 gives 90 to Attack and 50 to the other
// skills, either way round.
bool GatherValues(const std::vector<std::string>& pairs, std::vector<NewValue>& values, std::string& error) {
  std::array<std::optional<int>, kAttributeCount> own{};
  std::array<std::optional<int>, kAttributeCount> grouped{};
  for (const std::string& text : pairs) {
    const std::optional<Pair> pair = ParsePair(text, error);
    if (!pair) return false;
    auto& chosen = pair->indexes.size() == 1 ? own : grouped;
    for (int index : pair->indexes) {
      // Compared by index, not by spelling: D=5 and attack=6 name the same attribute and are
      // refused. So are all=10 and skills=50, because both groups hold the skills.
      if (chosen[index]) {
        error = std::string(AttributeNameTable[index]) + " is given twice.";
        return false;
      }
      chosen[index] = pair->value;
    }
  }
  for (int i = 0; i < kAttributeCount; ++i) {
    const std::optional<int> value = own[i] ? own[i] : grouped[i];
    // An attribute that no argument named gets no entry, which leaves it out of the change.
    if (value) values.push_back({i, *value});
  }
  return true;
}

bool ReadKnown(const std::string& text, KeyChoice& key, std::string& error) {
  const std::optional<Pair> pair = ParsePair(text, error);
  if (!pair) return false;
  if (pair->indexes.size() != 1) {
    // ParsePair has succeeded by now, so the text is sure to hold an equals sign.
    error = "--known names one attribute, not " + QuoteName(text.substr(0, text.find('='))) + ".";
    return false;
  }
  // The key field stays 0 here, since this kind is described by the index and value alone.
  key = {KeyChoice::Kind::kKnown, 0, pair->indexes[0], pair->value};
  return true;
}

bool ReadKey(const std::string& text, KeyChoice& key, std::string& error) {
  const std::optional<int> value = ParseValue(text);
  if (!value) {
    error = "--key " + QuoteName(text) + ": the key must be from 0 to 255, inclusive.";
    return false;
  }
  key = {KeyChoice::Kind::kGiven, *value, 0, 0};
  return true;
}

}  // namespace tamberlyx
