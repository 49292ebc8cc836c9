#include "main/CommandLine.h"

#include <cerrno>
#include <cstring>

#include "storage/GameFolder.h"

namespace tamberlyx {

namespace {

constexpr const char* kHelpText =
    "Usage: tamberlyx [GAMEDIR]\n"
    "  or:  tamberlyx --help | --version\n"
    "\n"
    "Edits the character of a saved game of UnderWorld (F1.50S) on an 80x25\n"
    "terminal. GAMEDIR is the game's folder, the one that holds the save folders\n"
    "save1 to save4 in any letter case; without it, the current folder.\n"
    "Quit the game first and keep a copy of the save folders: each save replaces\n"
    "the position's player.dat and keeps the former one as player.old.\n"
    "\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and the licence and exit\n"
    "\n"
    "Exit status: 0 after quitting, 1 when the game folder, the terminal or the\n"
    "output cannot be used, 2 for a bad option. The keys and files are described\n"
    "in tamberlyx(6).\n"
    "\n"
    "Report problems at: " TAMBERLYX_ISSUES_URL "\n";

constexpr const char* kVersionText =
    "tamberlyx " TAMBERLYX_VERSION "\n"
    "Copyright (c) 2026 the Tamberlyx developers\n"
    "License: MIT. You may use, copy, change and give it away, free of charge;\n"
    "it comes with no warranty. The full text is in the LICENSE file, installed\n"
    "as doc/tamberlyx/copyright.\n"
    "Report problems at: " TAMBERLYX_ISSUES_URL "\n";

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

constexpr OptionName kOptions[] = {{"--help", Request::kHelp}, {"--version", Request::kVersion}};

// Options count until "--"; the first option decides, as with getopt.
Parsed ParseArguments(const std::vector<std::string>& arguments) {
  Parsed parsed;
  bool options_end = false;
  bool have_folder = false;
  for (const std::string& argument : arguments) {
    if (!options_end && argument == "--") {
      options_end = true;
      continue;
    }
    if (!options_end && argument.size() > 1 && argument[0] == '-') {
      for (const OptionName& option : kOptions) {
        if (argument == option.name) return {option.request, argument};
      }
      return {Request::kBadOption, argument};
    }
    if (have_folder) return {Request::kSecondFolder, argument};
    parsed.argument = argument;
    have_folder = true;
  }
  return parsed;
}

// Writes `text` to `out`; exit status 0, or 1 after saying why it could not.
int PrintOrComplain(const char* text, std::FILE* out, std::FILE* err) {
  errno = 0;
  const bool written = std::fputs(text, out) >= 0;
  const bool flushed = std::fflush(out) == 0;
  if (written && flushed && !std::ferror(out)) return 0;
  std::fprintf(err, "tamberlyx: write error: %s\n", std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

StartDecision EndWith(int status) { return {false, status}; }

StartDecision EnterAndCheck(const std::string& folder, FileSystem& files, std::FILE* err) {
  if (!folder.empty()) {
    if (const std::error_code error = EnterGameFolder(folder)) {
      std::fprintf(err, "tamberlyx: cannot enter the folder '%s': %s\n", folder.c_str(),
                   error.message().c_str());
      return EndWith(1);
    }
  }
  if (!HoldsSaveFolders(files)) {
    std::fprintf(err, "tamberlyx: %s is not the game's folder: it holds none of save1 ... save4\n",
                 CurrentFolderName().c_str());
    return EndWith(1);
  }
  return {true, 0};
}

}  // namespace

StartDecision ReadCommandLine(const std::vector<std::string>& arguments, FileSystem& files,
                              std::FILE* out, std::FILE* err) {
  const Parsed parsed = ParseArguments(arguments);
  switch (parsed.request) {
    case Request::kHelp:
      return EndWith(PrintOrComplain(kHelpText, out, err));
    case Request::kVersion:
      return EndWith(PrintOrComplain(kVersionText, out, err));
    case Request::kBadOption:
      std::fprintf(err, "tamberlyx: unknown option '%s'\n%s", parsed.argument.c_str(), kTryHelp);
      return EndWith(2);
    case Request::kSecondFolder:
      std::fprintf(err, "tamberlyx: one game folder only, but '%s' follows it\n%s",
                   parsed.argument.c_str(), kTryHelp);
      return EndWith(2);
    case Request::kRun:
      break;
  }
  return EnterAndCheck(parsed.argument, files, err);
}

}  // namespace tamberlyx
