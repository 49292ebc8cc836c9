/*
 * Ties the save of one position to the history: ReplacePlayerFile is handed a callback that stores
 * the former file, and one report carries both results.
 */
#include "storage/SaveService.h"

#include "storage/SaveHistory.h"
#include "storage/SavePaths.h"

namespace tamberlyx {

SaveReport SavePosition(const Storage& storage, const ByteString& base_path, int position, const ByteString& loaded,
                        const ByteString& image) {
  SaveReport report;
  report.save = ReplacePlayerFile(storage.files, storage.machine, PositionPath(base_path, position, ""), loaded,
                                  image, [&](const ByteString& former) {
                                    // The field keeps its initial 0 when the save ends before this
                                    // runs.
                                    report.kept = KeepReplacedFile(storage, position, former);
                                    return report.kept;
                                  });
  return report;
}

}  // namespace tamberlyx
