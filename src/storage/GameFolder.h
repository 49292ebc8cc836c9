#pragma once

#include <string>
#include <system_error>

#include "storage/FileSystem.h"

namespace tamberlyx {

// Makes `folder` the current folder; no error, or why it cannot be entered.
std::error_code EnterGameFolder(const std::string& folder);

// The absolute name of the current folder, for messages.
std::string CurrentFolderName();

// True when the current folder holds at least one of the save folders
// save1 ... save4, found in any letter case.
bool HoldsSaveFolders(FileSystem& files);

}  // namespace tamberlyx
