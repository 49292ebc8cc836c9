#include "main/CommandTable.h"

#include <algorithm>
#include <string_view>

#include "console/QuotedText.h"
#include "main/HistoryCommand.h"
#include "main/NearestName.h"
#include "main/RestoreCommand.h"
#include "main/SetCommand.h"
#include "main/ShowCommand.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

constexpr const CommandEntry* kCommands[] = {&kShowCommand, &kSetCommand, &kRestoreCommand, &kHistoryCommand};

// Where a block of the help puts the text beside each command or option:
// its first line from `first_column`, or `gap` blanks past a longer left
// part, where it fits in the help's 80 columns, else on a line of its own;
// the lines after it from `column`.
struct HelpLayout {
  std::size_t first_column;
  std::size_t column;
  std::size_t gap;
};

constexpr std::size_t kHelpWidth = 80;
constexpr HelpLayout kCommandsLayout = {28, 23, 3};
constexpr HelpLayout kOptionsLayout = {23, 23, 2};
constexpr HelpLayout kProgramOptionsLayout = {17, 17, 2};

struct FoundOption {
  const OptionEntry* option;
  std::optional<std::string> value;  // the value joined to it, if any
};

// `argument` as `option`, with a value joined to it ("--key=5", "-Cuw"); nullopt when it is not that option.
std::optional<FoundOption> MatchOption(const std::string& argument, const OptionEntry& option) {
  const bool takes_value = option.value_name != nullptr;
  if (option.long_name != nullptr) {
    const std::string name = option.long_name;
    if (argument == name) return FoundOption{&option, std::nullopt};
    if (takes_value && argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
      return FoundOption{&option, argument.substr(name.size() + 1)};
    }
  }
  if (option.short_name != nullptr) {
    const std::string name = option.short_name;
    if (argument == name) return FoundOption{&option, std::nullopt};
    if (takes_value && argument.starts_with(name)) return FoundOption{&option, argument.substr(name.size())};
  }
  return std::nullopt;
}

// `argument` as one of the program's options or, once it is known, of `command`'s.
std::optional<FoundOption> FindOption(const std::string& argument, const CommandEntry* command) {
  for (const OptionEntry* option : kProgramOptions) {
    if (std::optional<FoundOption> found = MatchOption(argument, *option)) return found;
  }
  for (std::size_t i = 0; command != nullptr && i < command->options.size(); ++i) {
    if (std::optional<FoundOption> found = MatchOption(argument, *command->options[i])) return found;
  }
  return std::nullopt;
}

// How a refusal of the unknown option `argument` ends: the option it is but
// for the letters' case, or the full stop and the nearest by spelling on a
// line of its own.
std::string OptionHint(const std::string& argument, const CommandEntry* command) {
  std::vector<std::string> names;
  const auto add = [&](const OptionEntry& option) {
    if (option.long_name != nullptr) names.emplace_back(option.long_name);
    if (option.short_name != nullptr) names.emplace_back(option.short_name);
  };
  for (const OptionEntry* option : kProgramOptions) add(*option);
  for (std::size_t i = 0; command != nullptr && i < command->options.size(); ++i) add(*command->options[i]);
  const std::string name = argument.substr(0, argument.find('='));
  // The option itself, given a value it does not take: no other is meant.
  if (std::find(names.begin(), names.end(), name) != names.end()) return ".";
  for (const std::string& known : names) {
    if (known != name && SameIgnoringCase(known, name)) return ": options tell case apart: " + known + ".";
  }
  if (std::optional<std::string> near = NearestName(name, names)) return ".\n" + DidYouMean(*near);
  return ".";
}

// The folder words, joined by blanks, as a command the user can type.
std::string QuotedTogether(const std::vector<std::string>& words, const PlatformTexts& texts) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  if (texts.double_quotes_only && ShowText(joined) == joined) return InDoubleQuotes(joined);
  return QuoteName(joined);
}

// What the first of the arguments that decide (--help, --version, a refusal) asked for.
struct Decision {
  bool made = false;
  StartRequest::Asked asked = StartRequest::Asked::kHelp;
  std::string refusal;         // "" for --help and --version
  bool second_folder = false;  // the refusal of a second folder word, made once every word is known
};

void Decide(Decision& decision, StartRequest::Asked asked) {
  if (!decision.made) decision = {true, asked, "", false};
}

void Refuse(Decision& decision, const std::string& refusal, bool second_folder = false) {
  if (!decision.made) decision = {true, StartRequest::Asked::kHelp, refusal, second_folder};
}

// The line's state as the one pass goes.
struct LineReading {
  const CommandEntry* command = nullptr;
  GivenArguments given;
  std::vector<std::string> words;  // without a command: the screens' folder, in words
  Decision decision;
  StartRequest start;
};

// Takes the option at `at` (and its value, moving `at` past it).
void TakeOption(const std::vector<std::string>& arguments, std::size_t& at, LineReading& line) {
  const std::string& argument = arguments[at];
  const std::optional<FoundOption> found = FindOption(argument, line.command);
  if (!found) {
    const std::string owner = line.command != nullptr ? std::string(" for ") + line.command->name : "";
    Refuse(line.decision, "unknown option " + QuoteName(argument) + owner + OptionHint(argument, line.command));
    return;
  }
  const OptionEntry& option = *found->option;
  if (&option == &kHelpOption) return Decide(line.decision, StartRequest::Asked::kHelp);
  if (&option == &kVersionOption) return Decide(line.decision, StartRequest::Asked::kVersion);
  std::string value = found->value.value_or("");
  if (option.value_name != nullptr && !found->value) {
    if (at + 1 == arguments.size()) {
      return Refuse(line.decision, "the option " + argument + " needs a value.");
    }
    value = arguments[++at];
  }
  if (&option == &kFolderOption) {
    line.start.folders.push_back(value);
  } else {
    line.given.options.emplace_back(&option, value);
  }
}

// A word that is no option: the command, one of its operands, or the screens' folder.
void TakeWord(const std::string& word, bool options_end, LineReading& line) {
  if (line.command != nullptr) {
    line.given.operands.push_back(word);
    return;
  }
  if (line.words.empty() && !options_end) line.command = CommandNamed(word);
  if (line.command != nullptr) return;
  line.words.push_back(word);
  if (line.words.size() == 2) Refuse(line.decision, "", true);
}

// Appends "  LEFT" and the lines of `help` below or beside it, as `layout` places them.
void AppendHelp(std::string& text, const std::string& left, std::span<const char* const> help,
                const HelpLayout& layout) {
  text += "  " + left;
  const std::size_t width = 2 + left.size();
  for (std::size_t i = 0; i < help.size(); ++i) {
    const std::size_t beside = std::max(layout.first_column, width + layout.gap);
    if (i == 0 && beside + std::string_view(help[i]).size() <= kHelpWidth) {
      text += std::string(beside - width, ' ');
    } else {
      // Appended in two steps: GCC 12 for arm64 takes "\n" + std::string for an overlapping copy (-Wrestrict).
      text += '\n';
      text.append(layout.column, ' ');
    }
    text += help[i];
  }
  text += "\n";
}

// How the help names an option: "-h, --help", "-C GAMEDIR", "--key K".
std::string OptionShown(const OptionEntry& option) {
  std::string shown = option.short_name != nullptr ? option.short_name : "";
  if (option.long_name != nullptr) shown += (shown.empty() ? "" : ", ") + std::string(option.long_name);
  if (option.value_name != nullptr) shown += std::string(" ") + option.value_name;
  return shown;
}

void AppendOptionHelp(std::string& text, const OptionEntry& option, const HelpLayout& layout) {
  const char* const help[] = {option.help};
  AppendHelp(text, OptionShown(option), help, layout);
}

}  // namespace

bool GivenArguments::Has(const OptionEntry& option) const {
  return std::any_of(options.begin(), options.end(), [&](const auto& given) { return given.first == &option; });
}

std::span<const CommandEntry* const> CommandTable() { return kCommands; }

const CommandEntry* CommandNamed(const std::string& word) {
  for (const CommandEntry* command : kCommands) {
    if (word == command->name) return command;
  }
  return nullptr;
}

bool ReadOperands(const CommandEntry& command, const std::vector<std::string>& operands, Operands& read,
                  std::string& error) {
  const std::size_t least = std::count_if(command.operands.begin(), command.operands.end(),
                                          [](const OperandEntry& operand) { return !operand.optional; });
  const bool unbounded = !command.operands.empty() && command.operands.back().repeated;
  if (operands.size() < least || (!unbounded && operands.size() > command.operands.size())) {
    error = command.operands_refused;
    return false;
  }
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const std::string& operand = operands[i];
    switch (command.operands[std::min(i, command.operands.size() - 1)].kind) {
      case OperandKind::kPosition: {
        const std::optional<int> position = ParsePosition(operand, error);
        if (!position) return false;
        read.positions.push_back(*position);
        break;
      }
      case OperandKind::kPair: read.pairs.push_back(operand); break;
      case OperandKind::kWhen:
        if (operand.empty()) {
          error = std::string(command.name) + " needs the time of a kept copy, as history shows it.";
          return false;
        }
        read.when = operand;
        break;
    }
  }
  return true;
}

bool ReadKeyChoice(const GivenArguments& given, KeyChoice& key, std::string& error) {
  bool chosen = false;
  for (const auto& [option, value] : given.options) {
    if (option != &kKnownOption && option != &kKeyOption) continue;
    if (chosen) {
      error = "--known and --key decide the key once.";
      return false;
    }
    chosen = true;
    if (!(option == &kKnownOption ? ReadKnown(value, key, error) : ReadKey(value, key, error))) return false;
  }
  return true;
}

std::optional<StartRequest> ReadArguments(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                                          std::string& error) {
  LineReading line;
  bool options_end = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (!options_end && argument == "--") {
      options_end = true;
    } else if (!options_end && texts.slash_question_helps && argument == "/?") {
      Decide(line.decision, StartRequest::Asked::kHelp);
    } else if (!options_end && argument.size() >= 2 && argument[0] == '-') {
      TakeOption(arguments, at, line);
    } else {
      TakeWord(argument, options_end, line);
    }
  }
  error.clear();
  if (line.decision.second_folder) {
    // The command on a line of its own, to be copied as it is.
    error = "one game folder only, but " + QuoteName(line.words[1]) +
            " follows it.\nA folder name with blanks goes in quotes:\n  tamberlyx " +
            QuotedTogether(line.words, texts);
    return std::nullopt;
  }
  if (line.decision.made && !line.decision.refusal.empty()) {
    error = line.decision.refusal;
    return std::nullopt;
  }
  StartRequest start = std::move(line.start);
  if (line.decision.made) {
    start.asked = line.decision.asked;
    return start;
  }
  if (line.command != nullptr) {
    start.command = line.command->read(line.given, error);
    if (!start.command) return std::nullopt;
    start.asked = StartRequest::Asked::kCommand;
    return start;
  }
  if (!line.words.empty()) start.folders.push_back(line.words.front());
  return start;
}

std::string CommandsHelp() {
  std::string text;
  for (const CommandEntry* command : kCommands) {
    AppendHelp(text, std::string(command->name) + " " + command->usage, command->help, kCommandsLayout);
  }
  std::vector<const OptionEntry*> listed = {&kFolderOption};
  for (const CommandEntry* command : kCommands) {
    for (const OptionEntry* option : command->options) {
      if (*option->help != '\0' && std::find(listed.begin(), listed.end(), option) == listed.end()) {
        listed.push_back(option);
      }
    }
  }
  for (const OptionEntry* option : listed) AppendOptionHelp(text, *option, kOptionsLayout);
  return text;
}

std::string ProgramOptionsHelp() {
  std::string text;
  for (const OptionEntry* option : kProgramOptions) {
    // An option with a value (-C) serves the commands and is listed with theirs.
    if (option->value_name == nullptr) AppendOptionHelp(text, *option, kProgramOptionsLayout);
  }
  return text;
}

}  // namespace tamberlyx
