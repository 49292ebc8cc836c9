#pragma once

#include <any>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "main/CommandArguments.h"
#include "text/ProgramTexts.h"

namespace tamberlyx {

// One option as the command line takes it: "--name", "--name=VALUE" or
// "--name VALUE"; "-X", "-XVALUE" or "-X VALUE".
struct OptionEntry {
  const char* long_name;   // "--json"; nullptr for an option with a short name alone
  const char* short_name;  // "-C"; nullptr for an option with a long name alone
  const char* value_name;  // what it takes, "GAMEDIR"; nullptr when it takes no value
  const char* help;        // its line in the help; "" where a command's usage shows it
};

// The program's own options, on every line, with a command or without.
inline constexpr OptionEntry kFolderOption{nullptr, "-C", "GAMEDIR", "the game folder, for any command"};
inline constexpr OptionEntry kHelpOption{"--help", "-h", nullptr, "show this help and exit"};
inline constexpr OptionEntry kVersionOption{"--version", "-V", nullptr, "show the version and the licence and exit"};
inline constexpr const OptionEntry* kProgramOptions[] = {&kFolderOption, &kHelpOption, &kVersionOption};

// The options that choose the key, for the commands that decode values.
inline constexpr OptionEntry kKnownOption{"--known", nullptr, "NAME=VALUE",
                                          "decode with the key that gives NAME its known value"};
inline constexpr OptionEntry kKeyOption{"--key", nullptr, "K", "decode with the key K (0 to 255)"};

enum class OperandKind { kPosition, kPair, kWhen };

// One operand of a command, as its usage names it.
struct OperandEntry {
  const char* name;  // "POSITION"
  OperandKind kind;
  bool optional;
  bool repeated;  // the last operand only: it takes every operand that follows
};

// A command's arguments as the reading found them: each of its options with
// its value ("" for one that takes none), in the order given, and its operands.
struct GivenArguments {
  std::vector<std::pair<const OptionEntry*, std::string>> options;
  std::vector<std::string> operands;

  // Whether `option` was given.
  bool Has(const OptionEntry& option) const;
};

// The operands of a command, each read as its kind.
struct Operands {
  std::vector<int> positions;
  std::vector<std::string> pairs;
  std::string when;
};

struct CommandContext;
struct CommandEntry;

// A command's checked request: the command that read it and what it asks,
// in the command's own request type, which only that command's file knows.
class CommandRequest {
 public:
  template <class Request>
  CommandRequest(const CommandEntry& command, Request request) : command_(&command), request_(std::move(request)) {}

  const CommandEntry& Command() const { return *command_; }

  // The request as `Request`, the type its command reads it into.
  template <class Request>
  const Request& As() const {
    return std::any_cast<const Request&>(request_);
  }

 private:
  const CommandEntry* command_;
  std::any request_;
};

// One command as its source declares it, in the one table of commands: the
// reading takes what it declares and nothing else, the help, the usage and
// the completion are made from it, and the dispatch runs its `run`. A new
// command is its own file with its entry, and one line in the table.
struct CommandEntry {
  const char* name;                             // "show"
  const char* usage;                            // after the name, "[POSITION...] [--json | --csv]"
  std::span<const char* const> help;            // its lines in the help
  std::span<const OperandEntry> operands;       // in order
  std::span<const OptionEntry* const> options;  // beside the program's own
  const char* operands_refused;                 // the refusal of too few or too many operands
  // The request of `given`, every part checked; nullopt with `error` set.
  std::optional<CommandRequest> (*read)(const GivenArguments& given, std::string& error);
  // Runs `request`, as `read` made it, in the game folder; the exit status.
  int (*run)(const CommandRequest& request, CommandContext& context);
};

// An entry's `run` for the command function `Run` of its own request type.
template <class Request, int (*Run)(const Request&, CommandContext&)>
int RunRequest(const CommandRequest& request, CommandContext& context) {
  return Run(request.As<Request>(), context);
}

// The commands, in the order the help lists them.
std::span<const CommandEntry* const> CommandTable();

// The command named `word`, if it names one.
const CommandEntry* CommandNamed(const std::string& word);

// Reads `operands` as `command` declares them, counted and each by its kind;
// false with `error` set.
bool ReadOperands(const CommandEntry& command, const std::vector<std::string>& operands, Operands& read,
                  std::string& error);

// The key that --known or --key among `given` choose, the file's own when
// neither is given; false with `error` set when either is bad or both are given.
bool ReadKeyChoice(const GivenArguments& given, KeyChoice& key, std::string& error);

// What a command line asks for, every argument checked.
struct StartRequest {
  enum class Asked { kScreens, kCommand, kHelp, kVersion } asked = Asked::kScreens;
  std::vector<std::string> folders;       // entered in turn: each -C, then the screens' GAMEDIR
  std::optional<CommandRequest> command;  // kCommand
};

// Reads the arguments that follow the program's name in one pass: the
// program's options anywhere before "--", a command as the first other
// word (else a GAMEDIR for the screens), then the command's own options and
// operands. The first of --help, --version and a refusal decides, as with
// getopt; nullopt with `error` set to the refusal's lines (without a line
// end) when the line is refused, a usage problem.
std::optional<StartRequest> ReadArguments(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                                          std::string& error);

// The help's lines for the commands and the options they take, from the table.
std::string CommandsHelp();

// The help's lines for --help and --version, from the table.
std::string ProgramOptionsHelp();

}  // namespace tamberlyx
