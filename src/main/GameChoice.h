#pragma once

#include <cstddef>
#include <optional>

#include "console/Console.h"
#include "storage/FileSystem.h"
#include "storage/GameSearch.h"

namespace tamberlyx {

// The screen that asks which of the game folders `search` found to edit,
// before the about screen: a numbered list in the order of the folders'
// paths, so that a number keeps its folder from run to run, one folder a
// line (its name shortened at its start to fit, "(last used)" after the
// last game folder used, the local time of its newest save and that
// position's description, read from `files`), and the prompt; a digit
// chooses, Esc or Q quits, other keys do nothing. Returns the index in
// `search` of the folder chosen, or nullopt when the user quit.
std::optional<std::size_t> ChooseGameFolder(Console& console, FileSystem& files, const GameSearch& search);

// `folder`, a host path in UTF-8, as the screen shows it in `columns`
// columns: each character in its code page 437 byte ("?" for one the code
// page lacks, a control character or a byte that is not UTF-8), and when
// too long, "..." and its end.
ByteString ScreenFolderName(const std::string& folder, std::size_t columns);

}  // namespace tamberlyx
