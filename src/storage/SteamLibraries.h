#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tamberlyx {

// How many libraries of one Steam installation are looked into at most.
inline constexpr std::size_t kMostSteamLibraries = 16;

// The folders of the Steam libraries that `vdf`, the text of a
// steamapps/libraryfolders.vdf, names, in its order and at most 16: each
// library's "path" value (a digit-named value in the older form of the
// file), with the file's escapes undone. Text of any other shape names none.
std::vector<std::string> SteamLibraryFolders(std::string_view vdf);

}  // namespace tamberlyx
