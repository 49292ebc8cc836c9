// The bash completion's lists, held to the command table they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/AttributeCodec.h"
#include "main/CommandTable.h"

namespace tamberlyx {
namespace {

// The long name wins when an option has both. The script's lists must use the same spelling, since
// they are compared as text.
std::string OptionName(const OptionEntry& option) {
  return option.long_name != nullptr ? option.long_name : option.short_name;
}

// No words give an empty text, so a command without operands is expected to have an arm that
// echoes "".
std::string Spaced(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The completion script's lists: each NAME="..." at the start of a line,
// and each FUNCTION's arms `WORD) echo "..." ;;` as FUNCTION:WORD.
std::map<std::string, std::string> CompletionLists() {
  // The macro has to be a string literal, as it is joined to the path at compile time. If the file
  // cannot be opened, the loop never runs and the empty map fails the comparison.
  std::ifstream file(TAMBERLYX_SOURCE_DIR "/packaging/tamberlyx.bash-completion");
  std::map<std::string, std::string> lists;
  std::string function;
  for (std::string line; std::getline(file, line);) {
    // Drops the four characters "() {" and remembers the name for the arms that follow.
    if (line.ends_with("() {")) function = line.substr(0, line.size() - 4);
    const std::size_t quote = line.find('"');
    // A line with a quote is not empty, so back() is valid once the first test has passed. Lines
    // continued with a backslash are not read as lists.
    if (quote == std::string::npos || line.back() == '\\') continue;
    const std::size_t end = line.find('"', quote + 1);
    const std::string value = line.substr(quote + 1, end - quote - 1);
    // The prefix test comes first and proves that the quote is not at index 0, which makes quote -
    // 1 a valid index.
    if (line.starts_with("_tamberlyx_") && line[quote - 1] == '=') lists[line.substr(0, quote - 1)] = value;
    // An arm is indented by exactly four blanks, which the key leaves out: `    show) echo` under
    // _tamberlyx_command_options becomes "_tamberlyx_command_options:show".
    const std::size_t arm = line.find(") echo \"");
    if (arm != std::string::npos && line.starts_with("    ")) lists[function + ":" + line.substr(4, arm - 4)] = value;
  }
  return lists;
}

// Builds the same map from the command table and compares the two whole, so a list that only the
// script has fails just like one it lacks. Order counts too, because each list is a single text.
TEST(CompletionTest, ItsListsAreTheCommandTables) {
  std::map<std::string, std::string> expected;
  std::vector<std::string> commands;
  std::vector<std::string> program_options;
  std::vector<std::string> value_options;
  for (const OptionEntry* option : kProgramOptions) {
    program_options.push_back(OptionName(*option));
    if (option->value_name != nullptr) value_options.push_back(OptionName(*option));
  }
  for (const CommandEntry* command : CommandTable()) {
    commands.push_back(command->name);
    std::vector<std::string> options;
    for (const OptionEntry* option : command->options) {
      options.push_back(OptionName(*option));
      const bool listed =
          std::find(value_options.begin(), value_options.end(), options.back()) != value_options.end();
      // An option shared by several commands is listed once, at the place where it was first met.
      if (option->value_name != nullptr && !listed) value_options.push_back(options.back());
    }
    // The folder option is not read from the command's own options here, so it is added to each
    // list, at the end.
    options.push_back(OptionName(kFolderOption));
    expected[std::string("_tamberlyx_command_options:") + command->name] = Spaced(options);
    std::vector<std::string> operands;
    for (const OperandEntry& operand : command->operands) {
      // The enum's number is the index, so these words must keep the order of the operand kinds,
      // and a new kind needs a word here.
      const char* kinds[] = {"position", "pair", "when"};
      operands.push_back(std::string(kinds[static_cast<int>(operand.kind)]) + (operand.repeated ? "..." : ""));
    }
    expected[std::string("_tamberlyx_command_operands:") + command->name] = Spaced(operands);
  }
  expected["_tamberlyx_commands"] = Spaced(commands);
  expected["_tamberlyx_program_options"] = Spaced(program_options);
  expected["_tamberlyx_value_options"] = Spaced(value_options);
  std::vector<std::string> names(AttributeNameTable.begin(), AttributeNameTable.end());
  // Two words the completion offers beside the names in the attribute table.
  names.insert(names.end(), {"skills", "all"});
  expected["_tamberlyx_attribute_names"] = Spaced(names);
  EXPECT_EQ(CompletionLists(), expected);
}

// What bash prints for `script`, run with the completion sourced and TYPED
// in its environment.
std::string BashOutput(const std::string& script, const std::string& typed) {
  // Passing the word through the environment spares it from being quoted inside the command,
  // whatever quotes or blanks it holds.
  setenv("TYPED", typed.c_str(), 1);
  // The path after the script becomes $0, which the script sources. The script stands in single
  // quotes and so must not contain any.
  const std::string command =
      "bash -c 'source \"$0\"; " + script + "' " TAMBERLYX_SOURCE_DIR "/packaging/tamberlyx.bash-completion";
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
    pclose(pipe);
  }
  unsetenv("TYPED");
  return output;
}

// The completion runs the program with -C's folder as the shell will hand it
// over, not as it was typed: the same word, as bash itself expands it.
TEST(CompletionTest, AFolderWordIsTheOneTheShellGivesTheProgram) {
  const struct {
    const char* label;
    const char* typed;
  } cases[] = {
      {"plain", "game"},
      {"the home", "~"},
      {"in the home", "~/GOG\\ Games/UnderWorld"},
      {"in root's home", "~root/uw"},
      {"a user there is not", "~nobody-here/uw"},
      {"a tilde further on", "uw/~x"},
      {"a variable in double quotes", "\"$HOME/GOG Games/UnderWorld\""},
      {"a variable in braces", "${HOME}/uw"},
      {"a variable in single quotes stays", "'$HOME/uw'"},
      {"an escaped blank", "GOG\\ Games/uw"},
      {"escapes in double quotes", "\"a\\\"b\\c\\$HOME\""},
      {"quotes in the middle", "dos/'u w'\"x y\""},
      {"an unset variable", "$TAMBERLYX_UNSET_NAME/uw"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(BashOutput("_tamberlyx_shell_word \"$TYPED\"", row.typed),
              BashOutput("eval \"set -- $TYPED\"; [ $# -eq 1 ] && printf %s \"$1\"", row.typed));
  }
  // What the shell would run is left as typed, never run.
  EXPECT_EQ(BashOutput("_tamberlyx_shell_word \"$TYPED\"", "$(echo run)`echo run`"), "$(echo run)`echo run`");
}

}  // namespace
}  // namespace tamberlyx
