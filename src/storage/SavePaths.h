#pragma once

#include <string>
#include <vector>

#include "storage/DosPath.h"
#include "text/ByteString.h"

namespace tamberlyx {

// The DOS path of a file in a save position folder:
// `base_path` + "save" + the position digit + `name_piece` ("\player.dat").
DosPath PositionPath(const ByteString& base_path, int position, const ByteString& name_piece);

// The name of position `position`'s folder, as the game spells it: "save1".
std::string PositionFolderName(int position);

// True when `a` and `b` differ at most in the case of ASCII letters.
bool SameIgnoringCase(const std::string& a, const std::string& b);

// `name` with each letter in the case of the letter at the same place in
// `model` ("player.old" after "PLAYER.DAT" gives "PLAYER.OLD").
std::string MatchCase(const std::string& name, const std::string& model);

// The last part of a host path (all of a bare name).
std::string NameOf(const std::string& path);

// The folder part of a host path, "" for a bare name.
std::string FolderOf(const std::string& path);

// `name` with the case of each ASCII letter turned ("Save1" gives "sAVE1").
std::string OtherCase(const std::string& name);

// `name` in `folder`, as a host path.
std::string JoinPath(const std::string& folder, const std::string& name);

// `name` in the folder of absolute name `folder`, joined with the separator
// `folder` spells its parts with ('/' when it has none), as a name to show.
std::string JoinPathAsSpelt(const std::string& folder, const std::string& name);

}  // namespace tamberlyx
