#include "main/CommandLine.h"

#include <cstring>
#include <optional>

#include "console/QuotedText.h"
#include "main/CommandTable.h"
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
      "Commands, without the screens (POSITION is 1 to 4):\n";
  text += CommandsHelp();
  text +=
      "A folder named like a command is given as ./NAME, or after --.\n"
      "\n";
  text += ProgramOptionsHelp();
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
  std::string text = "tamberlyx " TAMBERLYX_VERSION
                     "\n"
                     "Copyright (c) 2026 the Tamberlyx developers\n"
                     "License: MIT. You may use, copy, change and give it away, free of charge;\n"
                     "it comes with no warranty.\n"
                     "The full text is in ";
  text += texts.licence;
  text += ".\nReport problems at: " TAMBERLYX_ISSUES_URL "\n";
  return text;
}

constexpr const char* kTryHelp = "Try 'tamberlyx --help' for more information.\n";

// Writes `text` to `out`; exit status 0, or 1 after saying why it could not.
int PrintOrComplain(const std::string& text, std::FILE* out, std::FILE* err) {
  return WriteOutput(text, out, err) ? 0 : 1;
}

StartDecision EndWith(int status) { return {false, status}; }

std::string Reason(int error) { return ShowText(std::strerror(-error)); }

// Why the current folder is not the game's, and where that is when it can
// tell: one line, without the program's name and the line end.
std::string RefusalText(const GameFolderCheck& check) {
  const std::string folder = QuoteName(check.folder);
  const std::string game = QuoteName(check.game_folder);
  switch (check.verdict) {
    case FolderVerdict::kUnlisted: return "cannot list the folder " + folder + ": " + Reason(check.error);
    case FolderVerdict::kSaveFolder:
      return folder + " is a save folder; the game's folder is the one above it: " + game;
    case FolderVerdict::kGameFolderBelow:
      return folder + " is not the game's folder, but the folder " + game + " in it is";
    case FolderVerdict::kGameFolder:
    case FolderVerdict::kNotGameFolder: break;
  }
  return folder + " is not the game's folder: it holds none of save1 ... save4";
}

void Refuse(const std::string& refusal, std::FILE* err) { std::fprintf(err, "tamberlyx: %s\n", refusal.c_str()); }

std::string EnterRefusal(const std::string& folder, int error) {
  return "cannot enter the folder " + QuoteName(folder) + ": " + Reason(error);
}

// Makes `folder` the current folder; false after saying why it cannot.
bool EnterFolder(const std::string& folder, FileSystem& files, std::FILE* err) {
  const int error = files.EnterFolder(folder);
  if (error == 0) return true;
  Refuse(EnterRefusal(folder, error), err);
  return false;
}

// Asks through `ask` until the folder chosen is the game's (entered: true)
// or none is chosen (false); each folder that is not says why, on `err` and
// to the next question. A question starts at the game's folder where the
// refusal of the folder before (`current` at first) names it.
bool AskForGameFolder(GameFolderAsker ask, const GameFolderCheck& current, FileSystem& files, std::FILE* err) {
  std::string refusal;
  std::string start_folder = current.game_folder;
  while (const std::optional<std::string> chosen = ask(refusal, start_folder)) {
    const int error = files.EnterFolder(*chosen);
    if (error != 0) {
      refusal = EnterRefusal(*chosen, error);
      start_folder.clear();
    } else {
      const GameFolderCheck check = CheckGameFolder(files);
      if (check.verdict == FolderVerdict::kGameFolder) return true;
      refusal = RefusalText(check);
      start_folder = check.game_folder.empty() ? check.folder : check.game_folder;
    }
    Refuse(refusal, err);
  }
  return false;
}

// Enters each of the request's folders in turn and checks that the folder
// reached is the game's; where it is not and the screens were asked for
// without a folder, asks the player through `ask` (when given) for the game's
// folder. False after saying why the folder is not the game's.
bool EnterGameFolder(const StartRequest& start, FileSystem& files, std::FILE* err, GameFolderAsker ask) {
  for (const std::string& folder : start.folders) {
    if (!EnterFolder(folder, files, err)) return false;
  }
  const GameFolderCheck check = CheckGameFolder(files);
  if (check.verdict == FolderVerdict::kGameFolder) return true;
  const bool screens_without_folder = start.folders.empty() && !start.command;
  if (screens_without_folder && ask != nullptr && AskForGameFolder(ask, check, files, err)) return true;
  Refuse(RefusalText(check), err);
  return false;
}

}  // namespace

StartDecision ReadCommandLine(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                              FileSystem& files, std::FILE* out, std::FILE* err, ConsoleWriter console,
                              GlyphCharset glyphs, GameFolderAsker ask_folder) {
  std::string error;
  const std::optional<StartRequest> start = ReadArguments(arguments, texts, error);
  if (!start) {
    std::fprintf(err, "tamberlyx: %s\n%s", error.c_str(), kTryHelp);
    return EndWith(2);
  }
  switch (start->asked) {
    case StartRequest::Asked::kHelp: return EndWith(PrintOrComplain(HelpText(texts), out, err));
    case StartRequest::Asked::kVersion: return EndWith(PrintOrComplain(VersionText(texts), out, err));
    case StartRequest::Asked::kScreens:
    case StartRequest::Asked::kCommand: break;
  }
  if (!EnterGameFolder(*start, files, err, ask_folder)) return EndWith(1);
  if (!start->command) return {true, 0};
  CommandContext context{files, out, err, console, glyphs};
  return EndWith(RunCommand(*start->command, context));
}

}  // namespace tamberlyx
