#pragma once

#include <cstdio>
#include <string>

#include "main/CommandOutput.h"
#include "main/CommandTable.h"
#include "main/PositionReading.h"
#include "storage/FileSystem.h"
#include "storage/Storage.h"
#include "text/ByteString.h"

namespace tamberlyx {

// What every command works with: the game folder's files (the current
// folder), data to `out`, messages to `err`.
struct CommandContext {
  FileSystem& files;
  const Storage& storage;  // the disk (`files`), the machine and the state folder
  std::FILE* out;
  std::FILE* err;
  ConsoleWriter console = nullptr;              // how data reaches a console that takes characters
  GlyphCharset glyphs = GlyphCharset::kLocale;  // the characters the code page's glyphs go out in
};

// Runs the checked command `request` in the current folder, the game folder;
// returns the exit status: 0 done, 1 a position or file problem.
int RunCommand(const CommandRequest& request, CommandContext& context);

// Prints "tamberlyx: position N: " and `message` on `err`; returns 1, the status of a position problem.
int PositionProblem(CommandContext& context, int position, const std::string& message);

// Makes `image` position `position`'s player.dat by the one-step save, the
// file on disk being `loaded` (else nothing changes), and keeps `loaded` in the
// history; says on `err` what failed. Returns the exit status.
int SaveAndKeep(CommandContext& context, int position, const ByteString& loaded, const ByteString& image);

// The lines "Strength 18 -> 30" for each attribute whose value differs from `before` in `after`.
std::string ChangeLines(const AttributeValueList& before, const AttributeValueList& after);

}  // namespace tamberlyx
