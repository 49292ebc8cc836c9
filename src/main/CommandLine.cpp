#include "main/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "console/QuotedText.h"
#include "storage/GameFolder.h"

namespace tamberlyx {

namespace {

std::string HelpText(const PlatformTexts& texts) {
  std::string text =
      "Usage: tamberlyx [GAMEDIR]\n"
      "  or:  tamberlyx --help | --version\n"
      "\n"
      "Edits the character of a saved game of UnderWorld (F1.50S) on an 80x25\n"
      "terminal. GAMEDIR is the game's folder, the one that holds the save folders\n"
      "save1 to save4 in any letter case; without it, the current folder. A name\n"
      "with blanks goes in quotes: tamberlyx ";
  text += texts.example_folder;
  text +=
      "\n"
      "Quit the game first and keep a copy of the save folders: each save replaces\n"
      "the position's player.dat and keeps the former one as player.old.\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the version and the licence and exit\n";
  text += texts.more_options;
  text +=
      "\n"
      "Exit status: 0 after quitting, 1 when the game folder, the terminal or the\n"
      "output cannot be used, 2 for a bad option.\n";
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
int PrintOrComplain(const std::string& text, std::FILE* out, std::FILE* err) {
  errno = 0;
  const bool written = std::fputs(text.c_str(), out) >= 0;
  const bool flushed = std::fflush(out) == 0;
  if (written && flushed && !std::ferror(out)) return 0;
  std::fprintf(err, "tamberlyx: write error: %s\n", ShowText(std::strerror(errno != 0 ? errno : EIO)).c_str());
  return 1;
}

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

StartDecision EnterAndCheck(const std::string& folder, FileSystem& files, std::FILE* err) {
  if (!folder.empty()) {
    if (const int error = files.EnterFolder(folder); error != 0) {
      std::fprintf(err, "tamberlyx: cannot enter the folder %s: %s\n", QuoteName(folder).c_str(),
                   Reason(error).c_str());
      return EndWith(1);
    }
  }
  const GameFolderCheck check = CheckGameFolder(files);
  if (check.verdict != FolderVerdict::kGameFolder) {
    RefuseFolder(check, err);
    return EndWith(1);
  }
  return {true, 0};
}

}  // namespace

StartDecision ReadCommandLine(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                              FileSystem& files, std::FILE* out, std::FILE* err) {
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
