#pragma once

#include <string>
#include <vector>

#include "support/SampleGame.h"

namespace tamberlyx::testing {

// The disks a save must work on, by what they have.
struct DiskKind {
  const char* label;
  bool links;
  bool no_replace;
  bool exchange;
  bool modes;
  bool locks;
};
inline const std::vector<DiskKind> kDiskKinds = {
    {"ext4, tmpfs: everything", true, true, true, true, true},
    {"no links", false, true, true, true, true},
    {"NTFS through ntfs-3g: no exchange, no no-replace rename", true, false, false, true, true},
    {"exFAT: no links, no exchange", false, false, false, true, true},
    {"FAT: nothing but locks", false, false, false, false, true},
    {"no locks", true, true, true, true, false},
    {"FAT without locks", false, false, false, false, false},
};

// Where a save starts: an older backup or none, or the first save of a position.
struct SaveStart {
  const char* label;
  bool player_file;
  bool backup;
};
inline const std::vector<SaveStart> kSaveStarts = {
    {"with a backup", true, true}, {"no backup yet", true, false}, {"a first save", false, true}};

// The files of one save: the former player.dat, an older backup, and the image saved.
struct SaveImages {
  std::string former = PlayerImage(400, 90, 90, kSampleValues);
  std::string older = PlayerImage(400, 90, 90, {});
  std::string image = Edited(former);

  static std::string Edited(std::string bytes) {
    bytes[31] = static_cast<char>(bytes[31] ^ 0x55);
    return bytes;
  }
};

}  // namespace tamberlyx::testing
