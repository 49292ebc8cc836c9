/* The yardstick for command_cost.py: the commands `set N NAME=VALUE` and
 * `show N` as a small C program does them soundly and with nothing more.
 *
 *   command_floor show N            prints what `tamberlyx show N` prints
 *   command_floor set N NAME=VALUE  saves as `tamberlyx set` does, one value
 *
 * Run in the game folder. Each name is found in one listing of its folder
 * (the exact spelling, else the first match ignoring ASCII case in byte
 * order); `set` takes a flock on the save folder, reads player.dat whole,
 * writes the new image to a file of its own created exclusively (never
 * through a link), fsyncs it, makes the backup as a second name under a
 * short-lived name renamed over player.old, renames the new file over
 * player.dat, fsyncs the folder, and keeps the replaced image in the history
 * ($XDG_STATE_HOME/tamberlyx, a folder per game named by a 64-bit hash of
 * its path, reached without following links), created exclusively and
 * fsynced with its folder. It writes nothing for a value that is already so.
 * Read-only descriptors are left for the exit to close. What the program does
 * for other disks and other moments is left out: the copy where a disk has no
 * links, the lock file where it has no locks, the check for a game that
 * writes player.dat meanwhile, the pruning of the history. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { kAttributeOffset = 31, kAttributeCount = 23, kMinimumImage = 54, kLargestFile = 32767 };
enum { kListingBuffer = 32768 }; /* as glibc's readdir reads */
enum { kFolder, kFile };

static const char *const kNames[kAttributeCount] = {
    "Strength", "Dexterity", "Intelligence", "Attack", "Defense", "Unarmed", "Sword", "Axe",
    "Mace",     "Missile",   "Mana",         "Lore",   "Casting", "Traps",   "Search", "Tracking",
    "Sneak",    "Repair",    "Charm",        "Picklock", "Acrobat", "Appraise", "Swimming"};

/* Code page 437 from 0x80 on; below it, the IBM PC glyphs of 0x00-0x1F. */
static const uint16_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
static const uint16_t kHighGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

/* A name looked for in a listing, of kind kFolder, kFile or -1 (any), and the name found ("" for none). */
struct Wanted {
  const char *name;
  int kind;
  char found[256];
};

/* What the save folder's one listing gives: player.dat, and desc (show) or player.old (set). */
enum { kDat, kOther };
struct SaveFolder {
  int fd;
  struct Wanted names[2];
};

_Noreturn static void Fail(const char *step, int error) {
  fprintf(stderr, "command_floor: %s: %s\n", step, strerror(error));
  exit(1);
}

static int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

static int SameIgnoringCase(const char *a, const char *b) {
  while (*a != '\0' && Lower((unsigned char)*a) == Lower((unsigned char)*b)) ++a, ++b;
  return *a == *b;
}

static int KindOf(int dir, const struct dirent64 *entry) {
  struct stat status;
  if (entry->d_type == DT_DIR) return kFolder;
  if (entry->d_type == DT_REG) return kFile;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return -1;
  if (fstatat(dir, entry->d_name, &status, 0) != 0) return -1;
  return S_ISDIR(status.st_mode) ? kFolder : S_ISREG(status.st_mode) ? kFile : -1;
}

/* Keeps `name` in `wanted` when it is the better match: the exact spelling, else the first in byte order. */
static void Consider(int dir, const struct dirent64 *entry, struct Wanted *wanted) {
  const char *name = entry->d_name;
  if (!SameIgnoringCase(name, wanted->name) || strcmp(wanted->found, wanted->name) == 0) return;
  if (wanted->found[0] != '\0' && strcmp(name, wanted->name) != 0 && strcmp(name, wanted->found) > 0) return;
  if (wanted->kind < 0 || KindOf(dir, entry) == wanted->kind) strcpy(wanted->found, name);
}

/* Lists `dir` once, from its start, for the `count` names of `wanted`. */
static void ListFolder(int dir, struct Wanted *wanted, int count) {
  static char buffer[kListingBuffer];
  for (int i = 0; i < count; ++i) wanted[i].found[0] = '\0';
  for (;;) {
    const ssize_t size = getdents64(dir, buffer, sizeof buffer);
    if (size < 0) Fail("listing a folder", errno);
    if (size == 0) return;
    for (ssize_t at = 0; at < size;) {
      const struct dirent64 *entry = (const struct dirent64 *)(buffer + at);
      at += entry->d_reclen;
      for (int i = 0; i < count; ++i) Consider(dir, entry, &wanted[i]);
    }
  }
}

/* The save folder of `position`, locked when saving, and its names. */
static struct SaveFolder OpenSaveFolder(int position, int for_saving) {
  char name[8];
  struct Wanted save = {name, kFolder, ""};
  struct SaveFolder folder = {-1, {{"player.dat", kFile, ""}, {for_saving ? "player.old" : "desc", -1, ""}}};
  const int top = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) Fail("opening the game folder", errno);
  snprintf(name, sizeof name, "save%d", position);
  ListFolder(top, &save, 1);
  if (save.found[0] == '\0') Fail(name, ENOENT);
  folder.fd = open(save.found, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0) Fail(save.found, errno);
  if (for_saving && flock(folder.fd, LOCK_EX) != 0) Fail("locking the save folder", errno);
  if (!for_saving) folder.names[kOther].kind = kFile;
  ListFolder(folder.fd, folder.names, 2);
  if (folder.names[kDat].found[0] == '\0') Fail("player.dat", ENOENT);
  return folder;
}

/* Reads the file `name` in `dir` whole; its length, or -1 when it is missing or too long. */
static ssize_t ReadWhole(int dir, const char *name, char *bytes, struct stat *status) {
  ssize_t size = 0;
  const int fd = openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (status != NULL && (fstat(fd, status) != 0 || !S_ISREG(status->st_mode))) Fail(name, EINVAL);
  for (;;) {
    const ssize_t count = read(fd, bytes + size, (size_t)(kLargestFile + 1 - size));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) Fail(name, errno);
    if (count == 0) return size;
    size += count;
    if (size > kLargestFile) return -1;
  }
}

static void WriteAll(int fd, const char *bytes, size_t size, const char *what) {
  while (size > 0) {
    const ssize_t count = write(fd, bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) Fail(what, count < 0 ? errno : EIO);
    bytes += count;
    size -= (size_t)count;
  }
}

static int Decoded(const char *image, int index) {
  const int offset = kAttributeOffset + index;
  return ((unsigned char)image[offset] ^ (((unsigned char)image[0] + 3 * offset) & 0xFF)) & 0xFF;
}

static void Encode(char *image, int index, int value) {
  const int offset = kAttributeOffset + index;
  image[offset] = (char)((value ^ (((unsigned char)image[0] + 3 * offset) & 0xFF)) & 0xFF);
}

static size_t AppendUtf8(char *out, unsigned code) {
  if (code < 0x80) return out[0] = (char)code, 1;
  if (code < 0x800) return out[0] = (char)(0xC0 | code >> 6), out[1] = (char)(0x80 | (code & 0x3F)), 2;
  out[0] = (char)(0xE0 | code >> 12);
  out[1] = (char)(0x80 | ((code >> 6) & 0x3F));
  out[2] = (char)(0x80 | (code & 0x3F));
  return 3;
}

static unsigned Glyph(unsigned char byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte == 0x7F) return 0x2302;
  return byte < 0x80 ? byte : kHighGlyphs[byte - 0x80];
}

/* One row of the table: a letter and name from column 0, the value from 20; the right column from 39 and 60. */
static size_t TableRow(char *out, const char *image, int row) {
  int length = sprintf(out, "%c. %-16s %d", 'A' + row, kNames[row], Decoded(image, row));
  if (row + 12 < kAttributeCount) {
    length += sprintf(out + length, "%*s%c. %-17s %d", 39 - length, "", 'A' + row + 12, kNames[row + 12],
                      Decoded(image, row + 12));
  }
  out[length] = '\n';
  return (size_t)length + 1;
}

static int Show(int position) {
  static char desc[kLargestFile + 1], image[kLargestFile + 1], out[3 * (kLargestFile + 1) + 2048];
  const struct SaveFolder folder = OpenSaveFolder(position, 0);
  const char *desc_name = folder.names[kOther].found;
  const ssize_t desc_size = desc_name[0] != '\0' ? ReadWhole(folder.fd, desc_name, desc, NULL) : -1;
  if (desc_size <= 0) Fail("desc", ENOENT);
  const ssize_t size = ReadWhole(folder.fd, folder.names[kDat].found, image, NULL);
  if (size < kMinimumImage) Fail("player.dat", EINVAL);
  size_t length = (size_t)sprintf(out, "Position %d: ", position);
  for (ssize_t i = 0; i < desc_size; ++i) length += AppendUtf8(out + length, Glyph((unsigned char)desc[i]));
  length += (size_t)sprintf(out + length, "\nKey: %d\n", (unsigned char)image[0]);
  for (int row = 0; row < 12; ++row) length += TableRow(out + length, image, row);
  WriteAll(1, out, length, "the output");
  return 0;
}

static int HasLowerCase(const char *text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') return 1;
  }
  return 0;
}

/* A name of this save's own, 8.3 as FAT wants, in the case of `like`: "tlf", five characters, ".tmp". */
static void ShortLivedName(char name[13], const char *like, unsigned serial) {
  static const char kCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  memcpy(name, "tlf00000.tmp", 13);
  for (int i = 7; i >= 3; --i, serial /= 36) name[i] = kCharacters[serial % 36];
  for (int i = 0; !HasLowerCase(like) && i < 12; ++i) name[i] = (char)(name[i] >= 'a' ? name[i] - 32 : name[i]);
}

/* A different start for each run, without a system call: the clock and where the stack lies. */
static unsigned Serial(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (unsigned)now.tv_nsec ^ (unsigned)((uintptr_t)&now >> 4);
}

/* Creates a file of a short-lived name in `dir`, without following a link; its descriptor. */
static int CreateShortLived(int dir, char name[13], const char *like, unsigned *serial, mode_t mode) {
  for (;;) {
    ShortLivedName(name, like, (*serial)++);
    const int fd = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

/* Gives `fd` the owner and mode of `former`, where they differ; 0 or an errno. */
static int TakeOwnerAndMode(int fd, const struct stat *former) {
  struct stat now;
  if (fstat(fd, &now) != 0) return errno;
  if ((now.st_uid != former->st_uid || now.st_gid != former->st_gid) &&
      fchown(fd, former->st_uid, former->st_gid) != 0 && errno != EPERM) {
    return errno;
  }
  if ((now.st_mode & 07777) != (former->st_mode & 07777) && fchmod(fd, former->st_mode & 07777) != 0) return errno;
  return 0;
}

/* The new image under a name of its own: every byte, the former file's owner and mode, synced, closed. */
static void WriteNewFile(int dir, char fresh[13], const char *dat, unsigned *serial, const char *image, size_t size,
                         const struct stat *former) {
  const int fd = CreateShortLived(dir, fresh, dat, serial, former->st_mode & 0777);
  if (fd < 0) Fail("creating the new file", errno);
  int error = TakeOwnerAndMode(fd, former);
  while (error == 0 && size > 0) {
    const ssize_t count = write(fd, image, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) error = count < 0 ? errno : EIO;
    else image += count, size -= (size_t)count;
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) unlinkat(dir, fresh, 0), Fail("writing the new file", error);
}

/* player.old in the case of player.dat's own name. */
static void BackupName(char name[256], const char *dat) {
  static const char kOld[] = "player.old";
  for (int i = 0; i < 10; ++i) name[i] = (char)(dat[i] >= 'A' && dat[i] <= 'Z' && kOld[i] >= 'a' ? kOld[i] - 32 : kOld[i]);
  name[10] = '\0';
}

/* The save: the new file, the former one as player.old by a second name, the rename, the folder synced. */
static void ReplacePlayerFile(struct SaveFolder *folder, const char *image, size_t size, const struct stat *former) {
  const char *dat = folder->names[kDat].found;
  char fresh[13], backup[13], old[256];
  unsigned serial = Serial();
  WriteNewFile(folder->fd, fresh, dat, &serial, image, size, former);
  if (folder->names[kOther].found[0] != '\0') strcpy(old, folder->names[kOther].found);
  else BackupName(old, dat);
  for (;;) {
    ShortLivedName(backup, dat, serial++);
    if (linkat(folder->fd, dat, folder->fd, backup, 0) == 0) break;
    if (errno != EEXIST) unlinkat(folder->fd, fresh, 0), Fail("linking the backup", errno);
  }
  if (renameat(folder->fd, backup, folder->fd, old) != 0) {
    const int error = errno;
    unlinkat(folder->fd, backup, 0), unlinkat(folder->fd, fresh, 0), Fail("naming the backup", error);
  }
  if (renameat(folder->fd, fresh, folder->fd, dat) != 0) {
    const int error = errno;
    unlinkat(folder->fd, fresh, 0), Fail("replacing player.dat", error);
  }
  if (fsync(folder->fd) != 0 && errno != EINVAL) Fail("syncing the save folder", errno);
}

/* FNV-1a, 64 bits. */
static unsigned long long PathHash(const char *text) {
  unsigned long long hash = 14695981039346656037ull;
  for (; *text != '\0'; ++text) hash = (hash ^ (unsigned char)*text) * 1099511628211ull;
  return hash;
}

/* The last part of `path`, at most 40 characters, each outside [A-Za-z0-9._-] as "_"; "game" for none. */
static void ReadableName(char out[41], const char *path) {
  const char *last = strrchr(path, '/');
  size_t length = 0;
  int only_dots = 1;
  for (last = last != NULL ? last + 1 : path; *last != '\0' && length < 40; ++last, ++length) {
    const char c = *last;
    const int plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_';
    out[length] = plain ? c : '_';
    only_dots &= c == '.';
  }
  out[length] = '\0';
  if (length == 0 || only_dots) strcpy(out, "game");
}

/* Opens each folder of `path` below `root` in turn, never through a link, making those missing (and
 * syncing the folder above each one made); the last one's descriptor, or -1. */
static int OpenFolders(int root, char *path) {
  int dir = root;
  for (char *part = strtok(path, "/"); part != NULL && dir >= 0; part = strtok(NULL, "/")) {
    int below = openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (below < 0 && errno == ENOENT) {
      if (mkdirat(dir, part, 0700) != 0 && errno != EEXIST) return -1;
      if (fsync(dir) != 0 && errno != EINVAL) return -1;
      below = openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    dir = below;
  }
  return dir;
}

/* The history's folder for this game and `position`, reached without following a link. */
static int HistoryFolder(int position) {
  const char *state = getenv("XDG_STATE_HOME");
  char base[4096], game[4096], readable[41], below[4200];
  if (state == NULL || state[0] != '/') {
    const char *home = getenv("HOME");
    if (home == NULL || home[0] != '/') return -1;
    snprintf(base, sizeof base, "%s/.local/state", home);
    state = base;
  }
  if (getcwd(game, sizeof game) == NULL) return -1;
  ReadableName(readable, game);
  snprintf(below, sizeof below, "tamberlyx/%s-%016llx/save%d", readable, PathHash(game), position);
  const int root = open(state, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return -1;
  struct open_how how = {.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                         .resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH};
  /* One call where the system resolves without links (openat2), else a call for each folder. */
  const int dir = (int)syscall(SYS_openat2, root, below, &how, sizeof how);
  return dir >= 0 || (errno != ENOENT && errno != ENOSYS) ? dir : OpenFolders(root, below);
}

static void HistoryProblem(const char *what) { fprintf(stderr, "command_floor: %s: %s\n", what, strerror(errno)); }

/* The UTC time `ms` milliseconds after `second` as the history names its copies (gmtime_r would read the
 * time zone first): 20261225T163605.334Z.dat. */
static void CopyName(char name[80], time_t second, long ms) {
  const long long days = (second + ms / 1000) / 86400, of_day = (second + ms / 1000) % 86400;
  const long long era_day = days + 719468, era = era_day / 146097, in_era = era_day - era * 146097;
  const long long year_of_era = (in_era - in_era / 1460 + in_era / 36524 - in_era / 146096) / 365;
  const long long day_of_year = in_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long shifted_month = (5 * day_of_year + 2) / 153, day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const long long month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const long long year = year_of_era + era * 400 + (month <= 2);
  snprintf(name, 80, "%04lld%02lld%02lldT%02lld%02lld%02lld.%03ldZ.dat", year, month, day, of_day / 3600,
           of_day / 60 % 60, of_day % 60, ms % 1000);
}

/* Keeps `bytes`, the replaced player.dat, in the history as a copy named by the time; a failure only says so. */
static void KeepInHistory(int position, const char *bytes, size_t size) {
  const int dir = HistoryFolder(position);
  struct timespec now;
  char name[80];
  int fd = -1;
  if (dir < 0) {
    HistoryProblem("the history");
    return;
  }
  clock_gettime(CLOCK_REALTIME, &now);
  for (long tries = 0, ms = now.tv_nsec / 1000000; fd < 0 && tries < 50; ++tries, ++ms) {
    CopyName(name, now.tv_sec, ms);
    fd = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    HistoryProblem("the history's copy");
    return;
  }
  WriteAll(fd, bytes, size, "the history's copy");
  if (fsync(fd) != 0 || close(fd) != 0 || (fsync(dir) != 0 && errno != EINVAL)) HistoryProblem("the history's copy");
}

/* The attribute NAME=VALUE names: its index, or -1. */
static int AttributeIndex(const char *name, size_t length) {
  if (length == 1 && Lower((unsigned char)name[0]) >= 'a' && Lower((unsigned char)name[0]) < 'a' + kAttributeCount) {
    return Lower((unsigned char)name[0]) - 'a';
  }
  for (int i = 0; i < kAttributeCount; ++i) {
    if (strlen(kNames[i]) == length && strncasecmp(kNames[i], name, length) == 0) return i;
  }
  return -1;
}

static int Set(int position, const char *change) {
  static char image[kLargestFile + 1], replaced[kLargestFile + 1];
  const char *equals = strchr(change, '=');
  char *end = NULL;
  const int index = equals != NULL ? AttributeIndex(change, (size_t)(equals - change)) : -1;
  const long value = equals != NULL ? strtol(equals + 1, &end, 10) : -1;
  if (index < 0 || end == equals + 1 || *end != '\0' || value < 0 || value > 255) return 2;
  struct SaveFolder folder = OpenSaveFolder(position, 1);
  struct stat former;
  const ssize_t size = ReadWhole(folder.fd, folder.names[kDat].found, image, &former);
  if (size < kMinimumImage) Fail("player.dat", EINVAL);
  const int before = Decoded(image, index);
  if (before == value) return 0;
  char line[64];
  WriteAll(1, line, (size_t)snprintf(line, sizeof line, "%s %d -> %ld\n", kNames[index], before, value),
           "the output");
  memcpy(replaced, image, (size_t)size);
  Encode(image, index, (int)value);
  ReplacePlayerFile(&folder, image, (size_t)size, &former);
  KeepInHistory(position, replaced, (size_t)size);
  return 0;
}

int main(int argc, char **argv) {
  const int position = argc >= 3 && argv[2][0] >= '1' && argv[2][0] <= '4' && argv[2][1] == '\0' ? argv[2][0] - '0' : 0;
  if (position != 0 && argc == 3 && strcmp(argv[1], "show") == 0) return Show(position);
  if (position != 0 && argc == 4 && strcmp(argv[1], "set") == 0 && Set(position, argv[3]) == 0) return 0;
  fputs("usage: command_floor show N | command_floor set N NAME=VALUE (N 1 to 4, VALUE 0 to 255)\n", stderr);
  return 2;
}
