#include "main/CommandArguments.h"

#include <array>

#include "attributes/AttributeCodec.h"
#include "console/ByteString.h"
#include "console/QuotedText.h"
#include "main/CommandOutput.h"

namespace tamberlyx {

namespace {

constexpr int kFirstSkill = 3;  // Attack; the skills run from D to W

struct CommandWord {
  const char* word;
  CommandName name;
};

constexpr CommandWord kCommands[] = {{"show", CommandName::kShow},
                                     {"set", CommandName::kSet},
                                     {"restore", CommandName::kRestore},
                                     {"history", CommandName::kHistory}};

const char* WordOf(CommandName name) {
  for (const CommandWord& command : kCommands) {
    if (command.name == name) return command.word;
  }
  return "";
}

// A whole number 0..255 written in decimal digits alone.
std::optional<int> ParseValue(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 255) return std::nullopt;
  return value;
}

std::optional<int> ParsePosition(const std::string& text) {
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '4') return text[0] - '0';
  return std::nullopt;
}

// The attributes `name` stands for: a letter, a name in any case, skills or all.
std::vector<int> AttributesNamed(const std::string& name) {
  const std::string upper = UpperCase(name);
  if (upper.size() == 1 && upper[0] >= 'A' && upper[0] < 'A' + kAttributeCount) return {upper[0] - 'A'};
  std::vector<int> group;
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
    error = QuoteName(text) + " is not NAME=VALUE";
    return std::nullopt;
  }
  Pair pair{AttributesNamed(text.substr(0, equals)), 0};
  if (pair.indexes.empty()) {
    error = QuoteName(text.substr(0, equals)) + " names no attribute: give " + kNameChoices;
    return std::nullopt;
  }
  const std::optional<int> value = ParseValue(text.substr(equals + 1));
  if (!value) {
    error = QuoteName(text) + ": the value must be from 0 to 255, inclusive";
    return std::nullopt;
  }
  pair.value = *value;
  return pair;
}

// The values the pairs give: an attribute named on its own takes its own
// value over a group's, and no attribute is named twice on its own or by two groups.
bool GatherValues(const std::vector<std::string>& pairs, CommandRequest& request, std::string& error) {
  std::array<std::optional<int>, kAttributeCount> own{};
  std::array<std::optional<int>, kAttributeCount> grouped{};
  for (const std::string& text : pairs) {
    const std::optional<Pair> pair = ParsePair(text, error);
    if (!pair) return false;
    auto& chosen = pair->indexes.size() == 1 ? own : grouped;
    for (int index : pair->indexes) {
      if (chosen[index]) {
        error = std::string(AttributeNameTable[index]) + " is given twice";
        return false;
      }
      chosen[index] = pair->value;
    }
  }
  for (int i = 0; i < kAttributeCount; ++i) {
    const std::optional<int> value = own[i] ? own[i] : grouped[i];
    if (value) request.values.push_back({i, *value});
  }
  return true;
}

bool ParseKnown(const std::string& text, KeyChoice& key, std::string& error) {
  const std::optional<Pair> pair = ParsePair(text, error);
  if (!pair) return false;
  if (pair->indexes.size() != 1) {
    error = "--known names one attribute, not " + QuoteName(text.substr(0, text.find('=')));
    return false;
  }
  key = {KeyChoice::Kind::kKnown, 0, pair->indexes[0], pair->value};
  return true;
}

bool ParseKey(const std::string& text, KeyChoice& key, std::string& error) {
  const std::optional<int> value = ParseValue(text);
  if (!value) {
    error = "--key " + QuoteName(text) + ": the key must be from 0 to 255, inclusive";
    return false;
  }
  key = {KeyChoice::Kind::kGiven, *value, 0, 0};
  return true;
}

struct Options {
  bool json = false;
  bool csv = false;
  bool key_given = false;
  std::vector<std::string> operands;
};

// Takes the value of an option that needs one: after "=" or as the next argument.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& at,
                                       const std::string& name, std::string& error) {
  const std::string& argument = arguments[at];
  if (argument.size() > name.size() && argument.compare(0, name.size(), name) == 0) {
    const std::size_t skip = argument[name.size()] == '=' ? name.size() + 1 : name.size();
    if (name.size() == 2 || skip == name.size() + 1) return argument.substr(skip);
  }
  if (argument != name) return std::nullopt;
  if (at + 1 == arguments.size()) {
    error = "the option " + name + " needs a value";
    return std::nullopt;
  }
  return arguments[++at];
}

bool Allows(CommandName command, const std::string& option) {
  if (option == "--json" || option == "--csv") return command == CommandName::kShow;
  if (option == "--dry-run") return command == CommandName::kSet;
  if (option == "--known" || option == "--key") return command != CommandName::kRestore;
  return option == "-C";
}

// The command's name, or an operand once the name is known.
bool ReadWord(const std::string& word, bool& have_command, CommandRequest& request, Options& options,
              std::string& error) {
  if (have_command) {
    options.operands.push_back(word);
    return true;
  }
  const std::optional<CommandName> command = CommandNamed(word);
  if (!command) {
    error = QuoteName(word) + " is no command: the commands are show, set, restore and history";
    return false;
  }
  request.command = *command;
  have_command = true;
  return true;
}

std::string UnknownOption(const std::string& argument, bool have_command, CommandName command) {
  return "unknown option " + QuoteName(argument) + (have_command ? std::string(" for ") + WordOf(command) : "");
}

// The option at `at`, and its value when it takes one (`at` then moves past it).
bool ReadOption(const std::vector<std::string>& arguments, std::size_t& at, bool have_command,
                CommandRequest& request, Options& options, std::string& error) {
  const std::string& argument = arguments[at];
  std::string name = argument.substr(0, argument.find('='));
  if (name.starts_with("-C")) name = "-C";
  const bool known = name == "-C" || name == "--known" || name == "--key" || argument == "--json" ||
                     argument == "--csv" || argument == "--dry-run";
  if (!known || (have_command && !Allows(request.command, name))) {
    error = UnknownOption(argument, have_command, request.command);
    return false;
  }
  if (argument == "--json") options.json = true;
  if (argument == "--csv") options.csv = true;
  if (argument == "--dry-run") request.dry_run = true;
  if (argument == "--json" || argument == "--csv" || argument == "--dry-run") return true;
  const std::optional<std::string> value = OptionValue(arguments, at, name, error);
  if (!value) {
    if (error.empty()) error = UnknownOption(argument, have_command, request.command);
    return false;
  }
  if (name == "-C") {
    request.game_folder = *value;
    return true;
  }
  if (options.key_given) {
    error = "--known and --key decide the key once";
    return false;
  }
  options.key_given = true;
  return name == "--known" ? ParseKnown(*value, request.key, error) : ParseKey(*value, request.key, error);
}

bool ReadOptions(const std::vector<std::string>& arguments, CommandRequest& request, Options& options,
                 std::string& error) {
  bool options_end = false;
  bool have_command = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    const bool word = options_end || argument.size() < 2 || argument[0] != '-';
    if (!options_end && argument == "--") {
      options_end = true;
    } else if (word ? !ReadWord(argument, have_command, request, options, error)
                    : !ReadOption(arguments, at, have_command, request, options, error)) {
      return false;
    }
  }
  return true;
}

bool ReadPositions(const std::vector<std::string>& operands, CommandRequest& request, std::string& error) {
  for (const std::string& operand : operands) {
    const std::optional<int> position = ParsePosition(operand);
    if (!position) {
      error = QuoteName(operand) + " is no position: the positions are 1, 2, 3 and 4";
      // What stands where a position goes is most often the game folder.
      if (operand.size() > 1) error += "; a game folder is given as -C GAMEDIR";
      return false;
    }
    request.positions.push_back(*position);
  }
  return true;
}

// The operands as the command takes them: positions, pairs, a WHEN.
bool ReadOperands(const std::vector<std::string>& operands, CommandRequest& request, std::string& error) {
  const char* word = WordOf(request.command);
  switch (request.command) {
    case CommandName::kShow:
    case CommandName::kHistory:
      return ReadPositions(operands, request, error);
    case CommandName::kSet:
      if (operands.size() < 2) {
        error = std::string(word) + " needs a position (1 to 4) and at least one NAME=VALUE";
        return false;
      }
      return ReadPositions({operands[0]}, request, error) &&
             GatherValues({operands.begin() + 1, operands.end()}, request, error);
    case CommandName::kRestore:
      if (operands.empty() || operands.size() > 2) {
        error = std::string(word) + " needs a position (1 to 4) and, to go back to a kept copy, its time";
        return false;
      }
      if (!ReadPositions({operands[0]}, request, error)) return false;
      if (operands.size() == 2) request.when = operands[1];
      if (operands.size() == 2 && request.when.empty()) {
        error = "restore needs the time of a kept copy, as history shows it";
        return false;
      }
      return true;
  }
  return false;
}

}  // namespace

std::optional<CommandName> CommandNamed(const std::string& word) {
  for (const CommandWord& command : kCommands) {
    if (word == command.word) return command.name;
  }
  return std::nullopt;
}

std::optional<CommandRequest> ParseCommand(const std::vector<std::string>& arguments, std::string& error) {
  CommandRequest request;
  Options options;
  error.clear();
  if (!ReadOptions(arguments, request, options, error)) return std::nullopt;
  if (options.json && options.csv) {
    error = "--json and --csv cannot be used together";
    return std::nullopt;
  }
  request.format = options.json ? OutputFormat::kJson : options.csv ? OutputFormat::kCsv : OutputFormat::kTable;
  if (!ReadOperands(options.operands, request, error)) return std::nullopt;
  return request;
}

}  // namespace tamberlyx
