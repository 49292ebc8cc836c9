#pragma once

#include "storage/SaveProcedure.h"
#include "storage/Storage.h"
#include "text/ByteString.h"

namespace tamberlyx {

// What saving a position did: the save, and how keeping the replaced file
// in the history went (0, or -errno of its failing step; the save stands
// either way).
struct SaveReport {
  SaveResult save;
  int kept = 0;
};

// Saves `image` as the player.dat of position `position` under `base_path`
// in one step, the file on disk being `loaded` (else nothing changes),
// keeping that file in the history before anything in the save folder
// changes. The screens and the commands save through this one call.
SaveReport SavePosition(const Storage& storage, const ByteString& base_path, int position, const ByteString& loaded,
                        const ByteString& image);

}  // namespace tamberlyx
