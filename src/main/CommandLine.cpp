#include "main/CommandLine.h"

#include <cstring>
#include <optional>

#include "console/QuotedText.h"
#include "main/CommandTable.h"
#include "main/Commands.h"
#include "state/ProgramTexts.h"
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

// The one line that says why the current folder is not the game's, and where that is when it can tell.
void RefuseFolder(const GameFolderCheck& check, std::FILE* err) {
  const std::string folder = QuoteName(check.folder);
  const std::string game = QuoteName(check.game_folder);
  switch (check.verdict) {
    case FolderVerdict::kUnlisted:
      std::fprintf(err, "tamberlyx: cannot list the folder %s: %s\n", folder.c_str(), Reason(check.error).c_str());
      return;
    case FolderVerdict::kSaveFolder:
      std::fprintf(err, "tamberlyx: %s is a save folder; the game's folder is the one above it: %s\n", folder.c_str(),
                   game.c_str());
      return;
    case FolderVerdict::kSaveFolderAlone:
      std::fprintf(err, "tamberlyx: %s is a save folder: %s\n", folder.c_str(), kChooseFolderAbove);
      return;
    case FolderVerdict::kGameFolderBelow:
      std::fprintf(err, "tamberlyx: %s is not the game's folder, but the folder %s in it is\n", folder.c_str(),
                   game.c_str());
      return;
    case FolderVerdict::kGameFolder:
    case FolderVerdict::kNotGameFolder: break;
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

// Enters each of `folders` in turn and checks that the folder reached is the
// game's; false after saying why it is not.
bool EnterGameFolder(const std::vector<std::string>& folders, FileSystem& files, std::FILE* err) {
  for (const std::string& folder : folders) {
    if (!EnterFolder(folder, files, err)) return false;
  }
  const GameFolderCheck check = CheckGameFolder(files);
  if (check.verdict == FolderVerdict::kGameFolder) return true;
  RefuseFolder(check, err);
  return false;
}

}  // namespace

StartDecision ReadCommandLine(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                              FileSystem& files, std::FILE* out, std::FILE* err, ConsoleWriter console,
                              GlyphCharset glyphs) {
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
  if (!EnterGameFolder(start->folders, files, err)) return EndWith(1);
  if (!start->command) return {true, 0};
  CommandContext context{files, out, err, console, glyphs};
  return EndWith(RunCommand(*start->command, context));
}

}  // namespace tamberlyx
