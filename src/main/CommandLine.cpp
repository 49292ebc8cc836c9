#include "main/CommandLine.h"

#include <cstring>
#include <optional>

#include "console/QuotedText.h"
#include "main/CommandOutput.h"
#include "main/CommandTable.h"
#include "main/Commands.h"
#include "main/NearestName.h"
#include "storage/GameFolder.h"
#include "storage/ListedOnce.h"
#include "text/ProgramTexts.h"

namespace tamberlyx {

namespace {

std::string HelpText(const PlatformTexts& texts) {
  std::string text =
      "Usage: tamberlyx [GAMEDIR]\n"
      "  or:  tamberlyx [-C GAMEDIR] COMMAND [ARGUMENTS]\n"
      "  or:  tamberlyx --help | --version\n"
      "\n"
      "Edits the character of a saved game of UnderWorld (F1.50S) on an 80x24\n";
  text += texts.window_name;
  text +=
      ". GAMEDIR is the game's folder, the one that holds the save folders\n"
      "SAVE1 to SAVE4 in any letter case; without it, the current folder, else the\n"
      "one found where stores and players install the game (a choice when several\n"
      "are). A name with blanks goes in quotes: tamberlyx ";
  text += texts.example_folder;
  text +=
      "\n"
      "Quit the game first. Each save replaces the position's PLAYER.DAT, keeps the\n"
      "former one as PLAYER.OLD and in the history of saves (see restore).\n"
      "\n"
      "Commands, without the screens (POSITION is 1 to 4):\n";
  text += CommandsHelp();
  text += "A folder named like a command is given as ";
  text += texts.here;
  text +=
      "NAME, or after --.\n"
      "\n";
  text += ProgramOptionsHelp();
  text += texts.more_options;
  text +=
      "\n"
      "Exit status: 0 done, 1 when the game folder, a position, a file, the ";
  text += texts.window_name;
  text +=
      "\n"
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
constexpr const char* kChoiceCancelled = "the choice of the game's folder was cancelled.";

// Writes `text` to `out`; exit status 0, or 1 after saying why it could not.
int PrintOrComplain(const std::string& text, std::FILE* out, std::FILE* err) {
  return WriteOutput(text, out, err) ? 0 : 1;
}

StartDecision EndWith(int status) { return {false, status, {}}; }

std::string Reason(int error) { return ShowText(std::strerror(-error)); }

// Why the current folder is not the game's, and where that is when it can
// tell: one line, without the program's name and the line end.
std::string RefusalText(const GameFolderCheck& check) {
  const std::string folder = QuoteName(check.folder);
  const std::string game = QuoteName(check.game_folder);
  switch (check.verdict) {
    case FolderVerdict::kUnlisted: return "cannot list the folder " + folder + ": " + Reason(check.error) + ".";
    case FolderVerdict::kSaveFolder:
      return folder + " is a save folder; the game's folder is the one above it: " + game + ".";
    case FolderVerdict::kSaveFolderAlone: return folder + " is a save folder: " + kChooseFolderAbove + ".";
    case FolderVerdict::kGameFolderBelow:
      return folder + " is not the game's folder, but the folder " + game + " in it is.";
    case FolderVerdict::kGameFolder:
    case FolderVerdict::kNotGameFolder: break;
  }
  return folder + " is not the game's folder: it holds none of SAVE1 to SAVE4.";
}

void Refuse(const std::string& refusal, std::FILE* err) { WriteMessage(err, "tamberlyx: " + refusal + "\n"); }

// Makes `folder` the current folder; false after saying why it cannot,
// and, for a folder that is not there, which command it may be a misspelling of.
bool EnterFolder(const std::string& folder, FileSystem& files, std::FILE* err) {
  const int error = files.EnterFolder(folder);
  if (error == 0) return true;
  std::string refusal = EnterRefusal(folder, error);
  std::vector<std::string> commands;
  for (const CommandEntry* command : CommandTable()) commands.emplace_back(command->name);
  if (error == -ENOENT && folder.find_first_of("/\\") == std::string::npos) {
    // A command's own name here was given as a folder on purpose (after --).
    const std::optional<std::string> near = NearestName(folder, commands);
    if (near && *near != folder) refusal += "\n" + DidYouMean(*near);
  }
  Refuse(refusal, err);
  return false;
}

// Asks through `ask` until the folder chosen is the game's (entered then)
// or none is chosen. Each refusal is said on `err` before the question that
// follows it, and told to that question: first that of `current`, where it
// names the game's folder, which the question starts at and the asker may
// offer at once.
FolderAnswer AskForGameFolder(GameFolderAsker ask, const GameFolderCheck& current, FileSystem& files,
                              std::FILE* err) {
  std::string start_folder = current.game_folder;
  std::string refusal = start_folder.empty() ? "" : RefusalText(current);
  for (;;) {
    if (!refusal.empty()) Refuse(refusal, err);
    FolderAnswer answer = ask(refusal, start_folder);
    if (answer.outcome != FolderOutcome::kChosen) return answer;
    const int error = files.EnterFolder(answer.folder);
    if (error != 0) {
      refusal = EnterRefusal(answer.folder, error);
      start_folder.clear();
      continue;
    }
    const GameFolderCheck check = CheckGameFolder(files);
    if (check.verdict == FolderVerdict::kGameFolder) return answer;
    refusal = RefusalText(check);
    start_folder = check.game_folder.empty() ? check.folder : check.game_folder;
  }
}

// Enters each of `folders` in turn and checks that the folder reached is the
// game's; where it is not but names the game's folder, the player may
// choose through `ask` (where given); false after saying why it is not.
bool EnterGameFolder(const std::vector<std::string>& folders, FileSystem& files, std::FILE* err,
                     GameFolderAsker ask = nullptr) {
  for (const std::string& folder : folders) {
    if (!EnterFolder(folder, files, err)) return false;
  }
  const GameFolderCheck check = CheckGameFolder(files);
  if (check.verdict == FolderVerdict::kGameFolder) return true;
  if (ask == nullptr || check.game_folder.empty()) {
    Refuse(RefusalText(check), err);
    return false;
  }
  // The refusal is said before the question; Cancel says so too.
  const FolderAnswer answer = AskForGameFolder(ask, check, files, err);
  if (answer.outcome == FolderOutcome::kCancelled) Refuse(kChoiceCancelled, err);
  return answer.outcome == FolderOutcome::kChosen;
}

// Started for the screens without a folder: the current folder when it is
// the game's; else the game folders `find_game` finds (where given); else
// the folder the player chooses through `ask` (where given), offered the
// game's folder where the current folder names it; else that the choice was
// cancelled, or the refusal, with the hint where the current folder gives
// one, else naming the places looked in.
StartDecision StartWithoutFolder(const PlatformTexts& texts, const Storage& storage, std::FILE* err,
                                 const GameFinder& find_game, GameFolderAsker ask) {
  FileSystem& files = storage.files;
  const GameFolderCheck check = CheckGameFolder(files);
  if (check.verdict == FolderVerdict::kGameFolder) return {true, 0, {}};
  const bool points_to_game = !check.game_folder.empty() || check.verdict == FolderVerdict::kSaveFolderAlone;
  std::optional<GameSearch> search;
  if (find_game) {
    search = find_game(storage);
    if (!search->found.empty()) return {true, 0, std::move(*search)};
  }
  if (ask != nullptr) {
    const FolderAnswer answer = AskForGameFolder(ask, check, files, err);
    if (answer.outcome == FolderOutcome::kChosen) {
      GameSearch picked;
      picked.found.push_back(answer.folder);
      return {true, 0, std::move(picked)};
    }
    if (answer.outcome == FolderOutcome::kCancelled) {
      Refuse(kChoiceCancelled, err);
      return EndWith(1);
    }
    // The refusal that names the game's folder was said before the question.
    if (!check.game_folder.empty()) return EndWith(1);
  }
  // A folder that tells where the game is says so, rather than where the search looked.
  if (search && !points_to_game) {
    WriteMessage(err, NoGameFoundRefusal(check, *search, texts));
  } else {
    Refuse(RefusalText(check), err);
  }
  return EndWith(1);
}

}  // namespace

std::string EnterRefusal(const std::string& folder, int error) {
  return "cannot enter the folder " + QuoteName(folder) + ": " + Reason(error) + ".";
}

std::string NoGameFoundRefusal(const GameFolderCheck& /*check*/, const GameSearch& search,
                               const PlatformTexts& texts) {
  // Started without a folder, the current folder is none the player gave: the search is what failed.
  std::string refusal = "tamberlyx: No game folder was found in these places:\n";
  for (const std::string& place : search.looked) refusal += "  " + place + "\n";
  refusal += texts.ways_forward;
  return refusal;
}

StartDecision ReadCommandLine(const std::vector<std::string>& arguments, const PlatformTexts& texts,
                              const Storage& storage, std::FILE* out, std::FILE* err, ConsoleWriter console,
                              GlyphCharset glyphs, const GameFinder& find_game, GameFolderAsker ask_folder) {
  FileSystem& files = storage.files;
  std::string error;
  const std::optional<StartRequest> start = ReadArguments(arguments, texts, error);
  if (!start) {
    WriteMessage(err, "tamberlyx: " + error + "\n" + kTryHelp);
    return EndWith(2);
  }
  switch (start->asked) {
    case StartRequest::Asked::kHelp: return EndWith(PrintOrComplain(HelpText(texts), out, err));
    case StartRequest::Asked::kVersion: return EndWith(PrintOrComplain(VersionText(texts), out, err));
    case StartRequest::Asked::kScreens:
    case StartRequest::Asked::kCommand: break;
  }
  if (!start->command && start->folders.empty()) {
    return StartWithoutFolder(texts, storage, err, find_game, ask_folder);
  }
  if (!start->command) {
    if (!EnterGameFolder(start->folders, files, err, ask_folder)) return EndWith(1);
    return {true, 0, {}};
  }
  // A command lasts a moment: the game folder's check, its read and its save share one listing.
  ListedOnce listed(files);
  const Storage command_storage{listed, storage.machine, storage.state};
  // Commands keep the hint and ask nothing.
  if (!EnterGameFolder(start->folders, listed, err)) return EndWith(1);
  CommandContext context{listed, command_storage, out, err, console, glyphs};
  return EndWith(RunCommand(*start->command, context));
}

}  // namespace tamberlyx
