/*
 * Checks how argument vectors become requests or refusals, and that the command table agrees with
 * its own usage texts. Each case goes through ReadArguments; StartShown and its helpers then turn
 * the result into one line of text, so a whole request is compared with a single string. A refusal
 * is compared in the same way, with "! " before its error text. The second test walks the command
 * table itself and looks for each operand in the usage string.
 */
#include "main/CommandTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/HistoryCommand.h"
#include "main/RestoreCommand.h"
#include "main/SetCommand.h"
#include "main/ShowCommand.h"
#include "platform/windows/WindowsTexts.h"

namespace tamberlyx {
namespace {

// The texts a case is read with unless it names others. With these, /? is a folder name and a
// suggested command line is put in single quotes; the cases with kWindowsTexts expect help and
// double quotes instead.
const PlatformTexts kPosixTexts = {"", "", "", "", "", false, false};

// The comma is put in only once something has been joined, so {"a", "b"} gives "a,b" and an empty
// list gives "". An empty first part leaves no comma behind it.
std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : ",") + part;
  return joined;
}

std::string Positions(const std::vector<int>& positions) {
  std::vector<std::string> parts;
  for (int position : positions) parts.push_back(std::to_string(position));
  return Joined(parts);
}

// Each shown key begins with its own blank, so callers can append the result without a test. The
// file's own key byte is the default and shows as nothing, which keeps the expected strings of
// most cases short.
std::string KeyShown(const KeyChoice& key) {
  switch (key.kind) {
    case KeyChoice::Kind::kFileByte: return "";
    case KeyChoice::Kind::kGiven: return " key=" + std::to_string(key.key);
    case KeyChoice::Kind::kKnown: return " known=" + std::to_string(key.index) + ":" + std::to_string(key.value);
  }
  // Reached only by a kind outside the three above.
  return "?";
}

// A request written out in one line, every field that is not as it comes.
std::string RequestShown(const CommandRequest& request) {
  // The command is recognised by the address of its entry, not by its name. The entry decides
  // which request type As is asked for, so the two must stay paired in each branch below.
  const CommandEntry& command = request.Command();
  if (&command == &kShowCommand) {
    const auto& r = request.As<ShowRequest>();
    // Indexed by the value of the format, so the order here has to follow OutputFormat, and a new
    // format needs a new string or the index runs past the end.
    const char* formats[] = {"", " json", " csv"};
    // With no positions the blank after "show" stays, so a CSV request for every position reads
    // "show  csv" with two blanks.
    return "show " + Positions(r.positions) + formats[static_cast<int>(r.format)] + KeyShown(r.key);
  }
  if (&command == &kSetCommand) {
    const auto& r = request.As<SetRequest>();
    std::vector<std::string> values;
    // A value is written as index:value, so MANA=7 with a=5 shows as 0:5,10:7. The index counts
    // from 0 for attribute A, and the order shown is the order held in the request.
    for (const NewValue& v : r.values) values.push_back(std::to_string(v.index) + ":" + std::to_string(v.value));
    return "set " + std::to_string(r.position) + " " + Joined(values) + (r.dry_run ? " dry-run" : "") +
           KeyShown(r.key);
  }
  if (&command == &kRestoreCommand) {
    const auto& r = request.As<RestoreRequest>();
    return "restore " + std::to_string(r.position) + (r.when.empty() ? "" : " " + r.when);
  }
  // Any entry other than the three above is read as a history request, so a further command needs
  // its own branch before this one.
  const auto& r = request.As<HistoryRequest>();
  return "history " + Positions(r.positions) + KeyShown(r.key);
}

std::string StartShown(const StartRequest& start) {
  std::string shown;
  switch (start.asked) {
    // Help and version return at once, without their folders: "-C uw show -V" shows just as
    // "version".
    case StartRequest::Asked::kHelp: return "help";
    case StartRequest::Asked::kVersion: return "version";
    case StartRequest::Asked::kScreens: shown = "screens"; break;
    case StartRequest::Asked::kCommand: shown = RequestShown(*start.command); break;
  }
  // Folders appear in the order they were collected, and the " in " is left out when there are
  // none, so a test can tell no folder from one folder.
  return start.folders.empty() ? shown : shown + " in " + Joined(start.folders);
}

struct Case {
  const char* label;
  std::vector<std::string> arguments;
  std::string read;  // the request as StartShown writes it, or "! " and the refusal
  // A pointer, so a row can leave it out and get the POSIX texts.
  const PlatformTexts* texts = &kPosixTexts;
};

// Has to stand before kCases, whose rows join it to other strings while the table is being built;
// objects in one source file are initialised in the order they are written.
const std::string kNameChoices =
    " names no attribute: give a letter A to W, a name (Strength, Dexterity, Intelligence, Attack ... Swimming), "
    "skills (Attack to Swimming) or all.";

// The rows fix which of several things wins. Before a command, the first option decides: "--bogus
// --help" is refused and "--help --bogus" gives help. After a command, --help wins over a bad
// value before it, as in "A=256 --help", but not over an unknown option before it. An attribute
// named on its own wins over its group: skills=9 with Sword=40 sets indexes 3 to 22 to 9, except
// index 6, which gets 40. The same attribute given twice at one level is refused.
const std::vector<Case> kCases = {
    {"nothing: the screens here", {}, "screens"},
    {"GAMEDIR", {"uw"}, "screens in uw"},
    {"a lone dash is a folder", {"-"}, "screens in -"},
    {"GAMEDIR after --", {"--", "-uw"}, "screens in -uw"},
    {"each -C, then GAMEDIR, in turn", {"-C", "a", "-Cb", "uw"}, "screens in a,b,uw"},
    {"-C after GAMEDIR comes first all the same", {"uw", "-C", "a"}, "screens in a,uw"},
    {"-C without its folder", {"-C"}, "! the option -C needs a value."},
    {"--help", {"--help"}, "help"},
    {"-h", {"-h"}, "help"},
    {"--version", {"--version"}, "version"},
    {"-V", {"-V"}, "version"},
    {"/? is a folder on POSIX", {"/?"}, "screens in /?"},
    {"/? asks for the help on Windows", {"/?"}, "help", &kWindowsTexts},
    {"/? after -- is a folder on Windows", {"--", "/?"}, "screens in /?", &kWindowsTexts},
    {"--help after -- is a folder", {"--", "--help"}, "screens in --help"},
    {"the first option decides: a bad one", {"--bogus", "--help"}, "! unknown option '--bogus'."},
    {"the first option decides: --help", {"--help", "--bogus"}, "help"},
    {"an abbreviation is no option", {"--vers"}, "! unknown option '--vers'."},
    {"--help joined to a value", {"--help=x"}, "! unknown option '--help=x'."},
    {"a command's option before the command", {"--json", "show"}, "! unknown option '--json'."},
    {"two folders",
     {"a", "b"},
     "! one game folder only, but 'b' follows it.\nA folder name with blanks goes in quotes:\n  tamberlyx 'a b'"},
    {"two folders, then --help: the folders decide",
     {"GOG", "Games", "--help", "UW"},
     "! one game folder only, but 'Games' follows it.\nA folder name with blanks goes in quotes:\n  tamberlyx 'GOG "
     "Games UW'"},
    {"two folders on Windows",
     {"C:\\GOG", "Games"},
     "! one game folder only, but 'Games' follows it.\nA folder name with blanks goes in quotes:\n  tamberlyx "
     "\"C:\\GOG "
     "Games\"",
     &kWindowsTexts},
    {"a command after -- is a folder", {"--", "show"}, "screens in show"},
    {"a misspelt command is a folder", {"shwo"}, "screens in shwo"},
    {"a command after a folder is a second folder",
     {"uw", "show"},
     "! one game folder only, but 'show' follows it.\nA folder name with blanks goes in quotes:\n  tamberlyx 'uw "
     "show'"},
    {"show", {"show"}, "show "},
    {"show: positions in the order given, JSON", {"show", "2", "1", "--json"}, "show 2,1 json"},
    {"show: CSV and a key", {"show", "--csv", "--key=7"}, "show  csv key=7"},
    {"show: a key as the next argument", {"show", "--key", "255", "4"}, "show 4 key=255"},
    {"show: --known", {"show", "--known", "strength=24"}, "show  known=0:24"},
    {"show: -C anywhere before --", {"show", "3", "-C", "uw", "-Cx"}, "show 3 in uw,x"},
    {"show: --json and --csv", {"show", "--json", "--csv"}, "! --json and --csv cannot be used together."},
    {"show: a second key", {"show", "--key", "5", "--known", "A=1"}, "! --known and --key decide the key once."},
    {"show: the same key twice", {"show", "--key=5", "--key=5"}, "! --known and --key decide the key once."},
    {"show: a bad key first",
     {"show", "--key=256", "--known", "A=1"},
     "! --key '256': the key must be from 0 to 255, inclusive."},
    {"show: --known of a group", {"show", "--known", "skills=3"}, "! --known names one attribute, not 'skills'."},
    {"show: --known without =", {"show", "--known", "A"}, "! 'A' is not NAME=VALUE."},
    {"show: --key takes what follows it",
     {"show", "--key", "--help"},
     "! --key '--help': the key must be from 0 to 255, inclusive."},
    {"show: --key at the end", {"show", "--key"}, "! the option --key needs a value."},
    {"show: a flag given a value", {"show", "--json=yes"}, "! unknown option '--json=yes' for show."},
    {"show: an option of set", {"show", "--dry-run"}, "! unknown option '--dry-run' for show."},
    {"show: a bad option, then --help", {"show", "--bogus", "--help"}, "! unknown option '--bogus' for show."},
    {"show: --help, then a bad option", {"show", "--help", "--bogus"}, "help"},
    {"show: -V after -C", {"-C", "uw", "show", "-V"}, "version"},
    {"show: position 5", {"show", "5"}, "! '5' is no position: the positions are 1, 2, 3 and 4."},
    {"show: a folder where a position goes",
     {"show", "SAVE1"},
     "! 'SAVE1' is no position: the positions are 1, 2, 3 and 4; a game folder is given as -C GAMEDIR."},
    {"show: an option after -- is an operand",
     {"show", "--", "--json"},
     "! '--json' is no position: the positions are 1, 2, 3 and 4; a game folder is given as -C GAMEDIR."},
    {"show: a command's name after it is an operand",
     {"show", "set"},
     "! 'set' is no position: the positions are 1, 2, 3 and 4; a game folder is given as -C GAMEDIR."},
    {"set: values in attribute order, a dry run",
     {"set", "2", "MANA=7", "a=5", "--dry-run"},
     "set 2 0:5,10:7 dry-run"},
    {"set: an attribute on its own over its group",
     {"set", "1", "skills=9", "Sword=40"},
     "set 1 3:9,4:9,5:9,6:40,7:9,8:9,9:9,10:9,11:9,12:9,13:9,14:9,15:9,16:9,17:9,18:9,19:9,20:9,21:9,22:9"},
    {"set: at 0 and 255 with --known",
     {"set", "3", "A=0", "W=255", "--known=Mana=20"},
     "set 3 0:0,22:255 known=10:20"},
    {"set: --help among its options", {"set", "1", "--dry-run", "--help"}, "help"},
    {"set: a value past 255, --help after it", {"set", "1", "A=256", "--help"}, "help"},
    {"set: 256", {"set", "1", "A=256"}, "! 'A=256': the value must be from 0 to 255, inclusive."},
    {"set: no value", {"set", "1", "A="}, "! 'A=': the value must be from 0 to 255, inclusive."},
    {"set: no equals sign", {"set", "1", "Strength"}, "! 'Strength' is not NAME=VALUE."},
    {"set: an unknown name", {"set", "1", "Strenght=5"}, "! 'Strenght'" + kNameChoices + "\nDid you mean Strength?"},
    {"set: a name far from every one", {"set", "1", "Wisdom=5"}, "! 'Wisdom'" + kNameChoices},
    {"set: a name repeated", {"set", "1", "A=5", "strength=6"}, "! Strength is given twice."},
    {"set: two groups", {"set", "1", "all=5", "skills=6"}, "! Attack is given twice."},
    {"set: no pair", {"set", "1"}, "! set needs a position (1 to 4) and at least one NAME=VALUE."},
    {"set: nothing", {"set"}, "! set needs a position (1 to 4) and at least one NAME=VALUE."},
    {"set: the position first",
     {"set", "A=5", "1"},
     "! 'A=5' is no position: the positions are 1, 2, 3 and 4; a "
     "game folder is given as -C GAMEDIR."},
    {"set: an option of show", {"set", "1", "A=5", "--json"}, "! unknown option '--json' for set."},
    {"restore: PLAYER.OLD", {"restore", "1"}, "restore 1"},
    {"restore: a kept copy", {"restore", "4", "20261224T0702"}, "restore 4 20261224T0702"},
    {"restore: an empty time", {"restore", "1", ""}, "! restore needs the time of a kept copy, as history shows it."},
    {"restore: no position",
     {"restore"},
     "! restore needs a position (1 to 4) and, to go back to a kept copy, its time."},
    {"restore: too many",
     {"restore", "1", "a", "b"},
     "! restore needs a position (1 to 4) and, to go back to a kept copy, its time."},
    {"restore: it decodes nothing, so it takes no key",
     {"restore", "1", "--key", "5"},
     "! unknown option '--key' for restore."},
    {"history: every position", {"history"}, "history "},
    {"history: some, with a key", {"history", "4", "2", "--known", "Lore=3"}, "history 4,2 known=11:3"},
    {"history: position 0", {"history", "0"}, "! '0' is no position: the positions are 1, 2, 3 and 4."},
    {"history: an option of show", {"history", "--csv"}, "! unknown option '--csv' for history."},
    {"an escape in an option is shown escaped", {"--\x1b]0;x\x07"}, "! unknown option '--'$'\\033'']0;x'$'\\a'."},
};

TEST(CommandTableTest, EachArgumentVectorGivesItsRequestOrItsRefusal) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Filled beforehand so that a refusal which sets no error text shows up as "! left from
    // before" and fails.
    std::string error = "left from before";
    const std::optional<StartRequest> start = ReadArguments(c.arguments, *c.texts, error);
    // No value from ReadArguments means a refusal. The error text is looked at only then, so a
    // successful read may leave anything in it.
    EXPECT_EQ(start ? StartShown(*start) : "! " + error, c.read);
  }
}

// The usage the help shows for a command names each of its operands, and
// each option the help has no line for.
TEST(CommandTableTest, EachUsageNamesWhatTheCommandTakes) {
  // Runs over the table, so a command added there is checked without a change here.
  for (const CommandEntry* command : CommandTable()) {
    SCOPED_TRACE(command->name);
    const std::string usage = command->usage;
    for (const OperandEntry& operand : command->operands) {
      // The dots for a repeated operand go inside the brackets for an optional one: an operand X
      // that is both must appear as [X...].
      std::string shown = std::string(operand.name) + (operand.repeated ? "..." : "");
      if (operand.optional) shown = "[" + shown + "]";
      EXPECT_NE(usage.find(shown), std::string::npos) << shown;
    }
    for (const OptionEntry* option : command->options) {
      // The help text is dereferenced here, so an option without a help line needs an empty string
      // and not a null pointer.
      if (*option->help == '\0') {
        EXPECT_NE(usage.find(option->long_name), std::string::npos) << option->long_name;
      }
    }
    // Compares addresses: the lookup has to return the table's own entry, not an equal copy.
    EXPECT_EQ(CommandNamed(command->name), command);
  }
  // Command names are matched with their case, unlike attribute names, where the cases above
  // accept both "strength" and "MANA".
  EXPECT_EQ(CommandNamed("Show"), nullptr);
}

}  // namespace
}  // namespace tamberlyx
