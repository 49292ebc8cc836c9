#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "state/GameFiles.h"
#include "storage/FileSystem.h"

namespace tamberlyx {

// A position the screens saved in this run: what it was and what it became.
struct SavedPosition {
  int position = 1;
  std::string player_file;  // its player.dat as the disk spells it ("SAVE1/PLAYER.DAT")
  std::array<std::int16_t, kAttributeCount> before{};
  std::array<std::int16_t, kAttributeCount> after{};
  bool kept = true;  // the history kept the file the save replaced
};

// Adds the save of `position` (its values `before` and `after`, the
// history's `kept`) to `saved`: a position saved before in this run keeps
// its first values and takes the last ones.
void NoteSave(std::vector<SavedPosition>& saved, FileSystem& files, int position,
              const std::array<std::int16_t, kAttributeCount>& before,
              const std::array<std::int16_t, kAttributeCount>& after, bool kept);

// The lines said once the program has ended: one per position saved, its
// changes and where the former file is, then what to do in the game; none
// when nothing was saved.
std::vector<std::string> SaveSummaryLines(const std::vector<SavedPosition>& saved);

// Started from the Linux menu entry (which sets TAMBERLYX_HOLD_WINDOW), the
// terminal window closes as the program ends: after the lines that say what
// was saved, it says so on `err` and waits for a line on `in`, so that they
// can be read. Elsewhere it does nothing.
void HoldWindowWhereAsked(std::FILE* in, std::FILE* err);

}  // namespace tamberlyx
