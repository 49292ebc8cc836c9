#include "main/CommandLine.h"

#include <cstring>
#include <optional>

#include "console/QuotedText.h"
#include "main/CommandArguments.h"
#include "main/Commands.h"
#include "storage/GameFolder.h"

namespace tamberlyx {

namespace {

std::string HelpText(const PlatformTexts& texts) {
  std::string text =
      "Usage: tamberlyx [GAMEDIR]\n"
      "  or:  tamberlyx [-C GAMEDIR] COMMAND [ARGUMENTS]\n"
      "  or:  tamberlyx --help | --version\n"
      "\n"
      "Edits the character of a saved game of UnderWorld (F1.50S) on an 80x24\n"
      "terminal. GAMEDIR is the game's folder, the one that holds the save folders\n"
      "save1 to save4 in any letter case; without it, the current folder. A name\n"
      "with blanks goes in quotes: tamberlyx ";
  text += texts.example_folder;
  text +=
      "\n"
      "Quit the game first. Each save replaces the position's player.dat, keeps the\n"
      "former one as player.old and in the history of saves (see restore).\n"
      "\n"
      "Commands, without the screens (POSITION is 1 to 4):\n"
      "  show [POSITION...] [--json | --csv]   the description and the 23 values\n"
      "  set POSITION NAME=VALUE... [--dry-run]\n"
      "                       NAME: a letter A..W, a name (Strength ... Swimming),\n"
      "                       skills (Attack to Swimming) or all; VALUE: 0 to 255\n"
      "  restore POSITION [WHEN]   PLAYER.OLD, or the copy kept at WHEN, becomes\n"
      "                       PLAYER.DAT; the replaced one becomes PLAYER.OLD\n"
      "  history [POSITION...]     the kept copies, newest first, and how they differ\n"
      "  -C GAMEDIR           the game folder, for any command\n"
      "  --known NAME=VALUE   decode with the key that gives NAME its known value\n"
      "  --key K              decode with the key K (0 to 255)\n"
      "A folder named like a command is given as ./NAME, or after --.\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the version and the licence and exit\n";
  text += texts.more_options;
  text +=
      "\n"
      "Exit status: 0 done, 1 when the game folder, a position, a file, the terminal\n"
      "or the output cannot be used, 2 for a bad option or argument.\n";
  text += texts.documents;
  text += "\nReport problems at: " TAMBERLYX_ISSUES_URL "\n";
  return text;
}

std::string VersionText(const PlatformTexts& texts) {
  std::string text =
      "tamberlyx " TAMBERLYX_VERSION "\n"
      "Copyright (c) 2026 the Tamberlyx developers\n"
      "License: MIT. You may use, copy, change and give it away, free of charge;\n"
      "it comes with no warranty.\n"
      "The full text is in ";
  text += texts.licence;
  text += ".\nReport problems at: " TAMBERLYX_ISSUES_URL "\n";
  return text;
}

constexpr const char* kTryHelp = "Try 'tamberlyx --help' for more information.\n";

enum class Request { kRun, kHelp, kVersion, kBadOption, kSecondFolder };

struct Parsed {
  Request request = Request::kRun;
  std::string argument;  // the game folder, or the argument refused
};

struct OptionName {
  const char* name;
  Request request;
};

constexpr OptionName kOptions[] = {{"--help", Request::kHelp},
                                   {"-h", Request::kHelp},
                                   {"--version", Request::kVersion},
                                   {"-V", Request::kVersion}};

std::optional<Request> OptionRequest(const std::string& argument, const PlatformTexts& texts) {
  if (texts.slash_question_helps && argument == "/?") return Request::kHelp;
  if (argument.size() < 2 || argument[0] != '-') return std::nullopt;
  for (const OptionName& option : kOptions) {
    if (argument == option.name) return option.request;
  }
  return Request::kBadOption;
}

// Options count until "--"; the first option decides, as with getopt.
Parsed ParseArguments(const std::vector<std::string>& arguments, const PlatformTexts& texts) {
  Parsed parsed;
  bool options_end = false;
  bool have_folder = false;
  for (const std::string& argument : arguments) {
    if (!options_end && argument == "--") {
      options_end = true;
      continue;
    }
    if (!options_end) {
      if (const std::optional<Request> request = OptionRequest(argument, texts)) return {*request, argument};
    }
    if (have_folder) return {Request::kSecondFolder, argument};
    parsed.argument = argument;
    have_folder = true;
  }
  return parsed;
}

// The folder arguments, joined by blanks, as a command the user can type.
std::string QuotedTogether(const std::vector<std::string>& arguments, const PlatformTexts& texts) {
  std::string joined;
  bool options_end = false;
  for (const std::string& argument : arguments) {
    if (!options_end && argument == "--") {
      options_end = true;
      continue;
    }
    joined += (joined.empty() ? "" : " ") + argument;
  }
  if (texts.double_quotes_only && ShowText(joined) == joined) return InDoubleQuotes(joined);
  return QuoteName(joined);
}

// Writes `text` to `out`; exit status 0, or 1 after saying why it could not.
int PrintOrComplain(const std::string& text, std::FILE* out, std::FILE* err) { return WriteOutput(text, out, err) ? 0 : 1; }

StartDecision EndWith(int status) { return {false, status}; }

std::string Reason(int error) { return ShowText(std::strerror(-error)); }

// The one line that says why the current folder is not the game's, and where that is when it can tell.
void RefuseFolder(const GameFolderCheck& check, std::FILE* err) {
  const std::string folder = QuoteName(check.folder);
  const std::string game = QuoteName(check.game_folder);
  switch (check.verdict) {
    case FolderVerdict::kUnlisted:
      std::fprintf(err, "tamberlyx: cannot list the folder %s: %s\n", folder.c_str(), Reason(check.error).c_str());
      return;
    case FolderVerdict::kSaveFolder:
      std::fprintf(err, "tamberlyx: %s is a save folder; the game's folder is the one above it: %s\n",
                   folder.c_str(), game.c_str());
      return;
    case FolderVerdict::kGameFolderBelow:
      std::fprintf(err, "tamberlyx: %s is not the game's folder, but the folder %s in it is\n", folder.c_str(),
                   game.c_str());
      return;
    case FolderVerdict::kGameFolder:
    case FolderVerdict::kNotGameFolder:
      break;
  }
  std::fprintf(err, "tamberlyx: %s is not the game's folder: it holds none of save1 ... save4\n", folder.c_str());
}

// Makes `folder` the current folder; false after saying why it cannot.
bool EnterFolder(const std::string& folder, FileSystem& files, std::FILE* err) {
  const int error = files.EnterFolder(folder);
  if (error == 0) return true;
  std::fprintf(err, "tamberlyx: cannot enter the folder %s: %s\n", QuoteName(folder).c_str(), Reason(error).c_str());
  return false;
}

StartDecision EnterAndCheck(const std::string& folder, FileSystem& files, std::FILE* err) {
  if (!folder.empty() && !EnterFolder(folder, files, err)) return EndWith(1);
  const GameFolderCheck check = CheckGameFolder(files);
  if (check.verdict != FolderVerdict::kGameFolder) {
    RefuseFolder(check, err);
    return EndWith(1);
  }
  return {true, 0};
}

// How many arguments the leading "-C GAMEDIR" ("-CGAMEDIR") options take.
std::size_t FolderOptionsLength(const std::vector<std::string>& arguments) {
  std::size_t length = 0;
  for (;;) {
    if (length + 1 < arguments.size() && arguments[length] == "-C") {
      length += 2;
    } else if (length < arguments.size() && arguments[length].size() > 2 && arguments[length].starts_with("-C")) {
      length += 1;
    } else {
      return length;
    }
  }
}

// The help or the version, when an option before "--" asks for one: a command's line may ask too.
std::optional<Request> HelpOrVersionAsked(const std::vector<std::string>& arguments, const PlatformTexts& texts) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    const std::optional<Request> request = OptionRequest(argument, texts);
    if (request == Request::kHelp || request == Request::kVersion) return request;
  }
  return std::nullopt;
}

// A command: every argument checked, then the game folder entered, then the command run.
int RunCommandLine(const std::vector<std::string>& arguments, FileSystem& files, std::FILE* out, std::FILE* err,
                   ConsoleWriter console) {
  std::string error;
  const std::optional<CommandRequest> request = ParseCommand(arguments, error);
  if (!request) {
    std::fprintf(err, "tamberlyx: %s\n%s", error.c_str(), kTryHelp);
    return 2;
  }
  const StartDecision entered = EnterAndCheck(request->game_folder, files, err);
  if (!entered.run_editor) return entered.exit_status;
  CommandContext context{files, out, err, console};
  return RunCommand(*request, context);
}

}  // namespace

StartDecision ReadCommandLine(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                              FileSystem& files, std::FILE* out, std::FILE* err, ConsoleWriter console) {
  const std::size_t folder_options = FolderOptionsLength(arguments);
  if (folder_options < arguments.size() && CommandNamed(arguments[folder_options])) {
    if (const std::optional<Request> asked = HelpOrVersionAsked(arguments, texts)) {
      return EndWith(PrintOrComplain(*asked == Request::kHelp ? HelpText(texts) : VersionText(texts), out, err));
    }
    return EndWith(RunCommandLine(arguments, files, out, err, console));
  }
  if (folder_options > 0) {
    // Without a command, -C names the folder that a GAMEDIR, or the screens, start from.
    const std::vector<std::string> options(arguments.begin(), arguments.begin() + static_cast<long>(folder_options));
    for (std::size_t at = 0; at < options.size(); ++at) {
      const std::string folder = options[at] == "-C" ? options[++at] : options[at].substr(2);
      if (!EnterFolder(folder, files, err)) return EndWith(1);
    }
    return ReadCommandLine({arguments.begin() + static_cast<long>(folder_options), arguments.end()}, texts, files,
                           out, err, console);
  }
  const Parsed parsed = ParseArguments(arguments, texts);
  switch (parsed.request) {
    case Request::kHelp:
      return EndWith(PrintOrComplain(HelpText(texts), out, err));
    case Request::kVersion:
      return EndWith(PrintOrComplain(VersionText(texts), out, err));
    case Request::kBadOption:
      std::fprintf(err, "tamberlyx: unknown option %s\n%s", QuoteName(parsed.argument).c_str(), kTryHelp);
      return EndWith(2);
    case Request::kSecondFolder:
      std::fprintf(err,
                   "tamberlyx: one game folder only, but %s follows it\n"
                   "A folder name with blanks goes in quotes: tamberlyx %s\n%s",
                   QuoteName(parsed.argument).c_str(), QuotedTogether(arguments, texts).c_str(), kTryHelp);
      return EndWith(2);
    case Request::kRun:
      break;
  }
  return EnterAndCheck(parsed.argument, files, err);
}

}  // namespace tamberlyx
