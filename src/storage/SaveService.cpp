#include "storage/SaveService.h"

#include "storage/SaveHistory.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

SaveReport SavePosition(FileSystem& files, const ByteString& base_path, int position, const ByteString& loaded,
                        const ByteString& image) {
  SaveReport report;
  report.save = ReplacePlayerFile(files, PositionPath(base_path, position, ""), loaded, image);
  // Once the new file is in place the former one is only in PLAYER.OLD, confirmed on disk or not.
  if (report.save.outcome == SaveOutcome::kSaved || report.save.new_in_place) {
    report.kept = KeepReplacedFile(files, position, loaded);
  }
  return report;
}

}  // namespace tamberlyx
