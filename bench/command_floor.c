/* The yardstick for command_cost.py: the commands `set N NAME=VALUE` and
 * `show N` as a small C program does them soundly and with nothing more.
 *
 *   command_floor show N            prints what `tamberlyx show N` prints
 *   command_floor set N NAME=VALUE  saves as `tamberlyx set` does, one value
 *
 * Run in the game folder. Each name is found in one listing of its folder
 * (the exact spelling, else the first match ignoring ASCII case in byte
 * order). `set` locks the save folder as the program does: a flock on the
 * folder, and where the disk refuses one or the folder's name in the other
 * case is another folder, a lock file TAMBERLX.LCK naming this process (its
 * number and start time, the boot and the machine), written whole and synced
 * under a name of its own and put in place without replacing; one whose
 * holder is gone is taken over. Under the lock it lists the save folder once,
 * removes what a save that died left there, reads player.dat whole, and looks
 * for another program holding a file of the save folder open: every process
 * of /proc but this one and those it was started from, its open files read
 * as links (a holder is named by its command and refuses the save). Then it
 * writes the new image to a file of its own created exclusively (never
 * through a link), fsyncs it, makes the backup as a second name under a
 * short-lived name renamed over player.old, renames the new file over
 * player.dat, fsyncs the folder, and keeps the replaced image in the history
 * ($XDG_STATE_HOME/tamberlyx, a folder per game named by a 64-bit hash of
 * its path and holding a file that names the game's folder, reached without
 * following links; each folder that got a new name synced once, after all
 * are made),
 * created exclusively and fsynced with its folder. It writes nothing for a
 * value that is already so. Read-only descriptors are left for the exit to
 * close. What the program does for other disks and other moments is left
 * out: the copy where a disk has no links, the check for a game that writes
 * player.dat meanwhile, the pruning of the history. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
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

static const char kLockFile[] = "TAMBERLX.LCK";
static char g_lock_text[512]; /* this save's lock file's text */
static int g_lock_file;       /* the lock file is this save's */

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
  char name[256];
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

static int IsLeftover(const char *name);
static unsigned Serial(void);
static int RemoveAbandoned(int dir, const char *name, unsigned *serial);

/* Lists `dir` once, from its start, for the `count` names of `wanted`; with `leftovers`, removes what a
 * save that died left there. */
static void ListFolder(int dir, struct Wanted *wanted, int count, int leftovers) {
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
      if (!leftovers) continue;
      if (IsLeftover(entry->d_name) && unlinkat(dir, entry->d_name, 0) != 0 && errno != ENOENT) {
        Fail("removing a dead save's file", errno);
      }
      unsigned serial = Serial();
      if (!g_lock_file && SameIgnoringCase(entry->d_name, kLockFile)) RemoveAbandoned(dir, entry->d_name, &serial);
    }
  }
}

/* This process as a lock file names it, after a word of its own: "TOKEN process PID started START boot
 * BOOT machine HOST since SECONDS". */

/* The start of a small file of /proc (at most `size` - 1 bytes, ended by a zero); its length, or 0. */
static size_t ReadProcFile(const char *path, char *text, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  ssize_t length = fd >= 0 ? read(fd, text, size - 1) : -1;
  if (fd >= 0) close(fd);
  if (length < 0) length = 0;
  text[length] = '\0';
  return (size_t)length;
}

/* Field `field` (counted from 1) of /proc/PID/stat, past the command's name in parentheses; 0 for none. */
static long long StatField(long process, int field) {
  char path[64], stat[1024];
  snprintf(path, sizeof path, "/proc/%ld/stat", process);
  ReadProcFile(path, stat, sizeof stat);
  const char *at = strrchr(stat, ')');
  for (int current = 2; at != NULL && current < field; ++current) at = strchr(at + 1, ' ');
  return at != NULL ? strtoll(at + 1, NULL, 10) : 0;
}

static void FirstWord(char *text) { text[strcspn(text, " \t\n")] = '\0'; }

/* The lock file's text for this process. */
static void LockText(char *text, size_t size, unsigned long long token) {
  char boot[64], host[256] = "-";
  ReadProcFile("/proc/sys/kernel/random/boot_id", boot, sizeof boot);
  FirstWord(boot);
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') strcpy(host, "-");
  FirstWord(host);
  snprintf(text, size, "Tamberlyx-save %016llx process %ld started %lld boot %s machine %s since %lld\n", token,
           (long)getpid(), StatField(getpid(), 22), boot[0] != '\0' ? boot : "-", host, (long long)time(NULL));
}

/* True when the lock file's text names a holder that still runs on this boot of this machine; one that
 * does not name its holder whole is a holder still writing it, until ten seconds have passed. */
static int HolderRuns(const char *text, size_t length, time_t modified) {
  char token[64], boot[64], host[256], mine[512];
  long process = 0;
  long long started = 0, since = 0;
  if (length == 0 || text[length - 1] != '\n' ||
      sscanf(text, "Tamberlyx-save %63s process %ld started %lld boot %63s machine %255s since %lld", token, &process,
             &started, boot, host, &since) != 6) {
    return time(NULL) - modified < 10;
  }
  LockText(mine, sizeof mine, 0);
  char my_boot[64], my_host[256];
  if (sscanf(mine, "Tamberlyx-save %*s process %*d started %*d boot %63s machine %255s", my_boot, my_host) != 2 ||
      strcmp(host, my_host) != 0) {
    return time(NULL) - modified < 600; /* another machine's: old ones only */
  }
  if (strcmp(boot, my_boot) != 0 || process == (long)getpid()) return 0;
  if (kill((pid_t)process, 0) != 0 && errno == ESRCH) return 0;
  return started == 0 || StatField(process, 22) == started;
}

/* Reads the file `name` of `dir` without following a link; its length, or -1 (ENOENT: gone). */
static ssize_t ReadLockFile(int dir, const char *name, char *text, size_t size, struct stat *status) {
  const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  const ssize_t length = fstat(fd, status) == 0 && S_ISREG(status->st_mode) ? read(fd, text, size) : -1;
  close(fd);
  return length;
}

static void ShortLivedName(char name[13], const char *like, unsigned serial);
static unsigned Serial(void);
static int CreateShortLived(int dir, char name[13], const char *like, unsigned *serial, mode_t mode);

/* Removes the lock file `name` of `dir` when its holder is gone: set aside under a name of its own and
 * read again there, so that a lock file another save put in place meanwhile stays. 0 when it is gone,
 * else EAGAIN. */
static int RemoveAbandoned(int dir, const char *name, unsigned *serial) {
  char aside[13], held[512], again[512];
  struct stat status;
  const ssize_t length = ReadLockFile(dir, name, held, sizeof held, &status);
  if (length < 0 && errno == ENOENT) return 0;
  if (length < 0) Fail("the lock file", errno);
  if (HolderRuns(held, (size_t)length, status.st_mtime)) return EAGAIN;
  ShortLivedName(aside, "TLF", (*serial)++);
  if (renameat(dir, name, dir, aside) != 0) return errno == ENOENT ? 0 : EAGAIN;
  if (ReadLockFile(dir, aside, again, sizeof again, &status) != length || memcmp(again, held, (size_t)length) != 0) {
    if (renameat2(dir, aside, dir, name, RENAME_NOREPLACE) != 0) unlinkat(dir, aside, 0);
    return EAGAIN;
  }
  unlinkat(dir, aside, 0);
  return 0;
}

/* Puts this save's lock file in place, taking over one whose holder is gone. */
static void TakeLockFile(int dir) {
  char written[13];
  unsigned serial = Serial();
  unsigned long long token = 0;
  if (getentropy(&token, sizeof token) != 0) Fail("a random token", errno);
  LockText(g_lock_text, sizeof g_lock_text, token);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = CreateShortLived(dir, written, "TLF", &serial, 0666);
    const size_t length = strlen(g_lock_text);
    if (fd < 0 || write(fd, g_lock_text, length) != (ssize_t)length || fsync(fd) != 0 || close(fd) != 0) {
      Fail("writing the lock file", errno);
    }
    if (renameat2(dir, written, dir, kLockFile, RENAME_NOREPLACE) == 0) {
      g_lock_file = 1;
      return;
    }
    const int error = errno;
    unlinkat(dir, written, 0);
    if (error != EEXIST) Fail("placing the lock file", error);
    if (RemoveAbandoned(dir, kLockFile, &serial) != 0) Fail("the save folder", EAGAIN);
  }
  Fail("the save folder", EAGAIN);
}

/* The lock of the save folder open as `dir` and named `name` in the game folder: a flock, held to the
 * exit, and a lock file where the disk has no flock or the name in the other case reaches another folder. */
static void Lock(int dir, const char *name) {
  char turned[256];
  struct stat here, there;
  for (size_t i = 0; i <= strlen(name); ++i) {
    const char c = name[i];
    turned[i] = (char)(c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  if (flock(dir, LOCK_EX) != 0) {
    if (errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) Fail("locking", errno);
  } else if (strcmp(turned, name) == 0 || stat(name, &here) != 0 || stat(turned, &there) != 0 ||
             (here.st_dev == there.st_dev && here.st_ino == there.st_ino)) {
    return;
  }
  TakeLockFile(dir);
}

/* Fails when this save's lock file is no longer its own. */
static void LockStillHeld(int dir) {
  char text[512];
  struct stat status;
  const ssize_t length = g_lock_file ? ReadLockFile(dir, kLockFile, text, sizeof text, &status) : 0;
  if (g_lock_file && (length != (ssize_t)strlen(g_lock_text) || memcmp(text, g_lock_text, (size_t)length) != 0)) {
    Fail("the lock was taken over", ENOLCK);
  }
}

static void ReleaseLock(int dir) {
  if (g_lock_file) LockStillHeld(dir), unlinkat(dir, kLockFile, 0);
}

/* A file of a short-lived name, "tlf" five characters ".tmp" in either case: what a save that died left. */
static int IsLeftover(const char *name) {
  return strlen(name) == 12 && SameIgnoringCase(name + 8, ".tmp") && Lower((unsigned char)name[0]) == 't' &&
         Lower((unsigned char)name[1]) == 'l' && Lower((unsigned char)name[2]) == 'f';
}

/* True when the absolute `path` is `folder` or lies below it, in any letter case. */
static int Within(const char *path, const char *folder, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (Lower((unsigned char)path[i]) != Lower((unsigned char)folder[i])) return 0;
  }
  return path[length] == '\0' || path[length] == '/';
}

/* Fails, naming it, when another process holds a file of the save folder `name` (in the game folder)
 * open: each process in /proc but this one and those it was started from, and another run of this
 * program, its open files read as links (" (deleted)" after a removed one's name). */
static void NoOtherHolders(const char *name) {
  static char block[32768];
  char here[4096], joined[4400], folder[PATH_MAX], own[4096], path[64], target[4096], command[64];
  long line[1024];
  size_t ancestors = 0;
  if (getcwd(here, sizeof here) == NULL) return;
  snprintf(joined, sizeof joined, "%s/%s", here, name);
  if (realpath(joined, folder) == NULL) return;
  const size_t length = strlen(folder);
  const ssize_t own_length = readlink("/proc/self/exe", own, sizeof own - 1);
  own[own_length > 0 ? own_length : 0] = '\0';
  line[ancestors++] = getpid();
  for (long parent = getppid(); parent > 1 && ancestors < 1024; parent = (long)StatField(parent, 4)) {
    line[ancestors++] = parent;
  }
  const int processes = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (processes < 0) return;
  for (ssize_t size; (size = getdents64(processes, block, sizeof block)) > 0;) {
    for (ssize_t at = 0; at < size;) {
      const struct dirent64 *entry = (const struct dirent64 *)(block + at);
      at += entry->d_reclen;
      char *end = NULL;
      const long process = strtol(entry->d_name, &end, 10);
      int ours = process <= 0 || *end != '\0';
      for (size_t i = 0; !ours && i < ancestors; ++i) ours = line[i] == process;
      if (ours) continue;
      snprintf(path, sizeof path, "/proc/%ld/fd", process);
      const int fds = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fds < 0) continue;
      int holds = 0, seen = 0;
      static char links[32768];
      for (ssize_t got; !holds && seen <= 4096 && (got = getdents64(fds, links, sizeof links)) > 0;) {
        for (ssize_t link = 0; !holds && link < got && ++seen <= 4096;) {
          const struct dirent64 *fd = (const struct dirent64 *)(links + link);
          link += fd->d_reclen;
          if (fd->d_name[0] == '.') {
            --seen;
            continue;
          }
          const ssize_t count = readlinkat(fds, fd->d_name, target, sizeof target - 1);
          if (count <= 0) continue;
          target[count] = '\0';
          holds = (size_t)count >= length && Within(target, folder, length);
        }
      }
      close(fds);
      if (!holds || seen > 4096) continue;
      snprintf(path, sizeof path, "/proc/%ld/comm", process);
      ReadProcFile(path, command, sizeof command);
      command[strcspn(command, "\n")] = '\0';
      snprintf(path, sizeof path, "/proc/%ld/exe", process);
      const ssize_t exe_length = readlink(path, target, sizeof target - 1);
      target[exe_length > 0 ? exe_length : 0] = '\0';
      if (command[0] == '\0' || strcmp(command, "command_floor") == 0 || strcmp(target, own) == 0) continue;
      fprintf(stderr, "command_floor: %s (process %ld) holds a file of %s open\n", command, process, folder);
      exit(1);
    }
  }
  close(processes);
}

/* The save folder of `position`, locked when saving, and its names. */
static struct SaveFolder OpenSaveFolder(int position, int for_saving) {
  char name[8];
  struct Wanted save = {name, kFolder, ""};
  struct SaveFolder folder = {-1, "", {{"player.dat", kFile, ""}, {for_saving ? "player.old" : "desc", -1, ""}}};
  const int top = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) Fail("opening the game folder", errno);
  snprintf(name, sizeof name, "save%d", position);
  ListFolder(top, &save, 1, 0);
  if (save.found[0] == '\0') Fail(name, ENOENT);
  strcpy(folder.name, save.found);
  folder.fd = open(save.found, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0) Fail(save.found, errno);
  if (for_saving) Lock(folder.fd, save.found);
  if (!for_saving) folder.names[kOther].kind = kFile;
  ListFolder(folder.fd, folder.names, 2, for_saving);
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

/* The folders that got a new folder, synced together before the copy is kept: one journal commit. */
static int g_unsynced[8];
static int g_unsynced_count;

static void AddUnsynced(int dir) {
  if (g_unsynced_count < 8) g_unsynced[g_unsynced_count++] = dir;
}

static int SyncUnsynced(void) {
  for (int i = 0; i < g_unsynced_count; ++i) {
    if (fsync(g_unsynced[i]) != 0 && errno != EINVAL) return -1;
  }
  g_unsynced_count = 0;
  return 0;
}

/* Opens each folder of `path` below `root` in turn, never through a link, making those missing (the
 * folder above each one made to be synced); the last one's descriptor, or -1. */
static int OpenFolders(int root, char *path) {
  int dir = root;
  for (char *part = strtok(path, "/"); part != NULL && dir >= 0; part = strtok(NULL, "/")) {
    int below = openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (below < 0 && errno == ENOENT) {
      if (mkdirat(dir, part, 0700) != 0 && errno != EEXIST) return -1;
      AddUnsynced(dir);
      below = openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    dir = below;
  }
  return dir;
}

/* Opens the folder `name` of `dir` without following a link, making it where it is missing; `*made` set
 * when it was made. Its descriptor, or -1. */
static int OpenOrMake(int dir, const char *name, int *made) {
  int below = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (below >= 0 || errno != ENOENT) return below;
  if (mkdirat(dir, name, 0700) != 0 && errno != EEXIST) return -1;
  *made = 1;
  return openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/* Whether the history folder `dir` names the game `game`: 1, 0 for another game's, -1 when it cannot
 * tell. One that names none yet is named so, by a file written whole, synced and put in place without
 * replacing (`*named` set). */
static int NamesGame(int dir, const char *game, int *named) {
  char text[4200], fresh[13];
  const size_t length = strlen(game);
  for (int tries = 0; tries < 2; ++tries) {
    const int fd = openat(dir, "game-folder", O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      const ssize_t count = read(fd, text, sizeof text);
      close(fd);
      return count == (ssize_t)length + 1 && memcmp(text, game, length) == 0 && text[length] == '\n';
    }
    if (errno != ENOENT) return -1;
    unsigned serial = Serial();
    const int out = CreateShortLived(dir, fresh, "tlf", &serial, 0666);
    if (out < 0) return -1;
    memcpy(text, game, length);
    text[length] = '\n';
    const int written = write(out, text, length + 1) == (ssize_t)length + 1 && fsync(out) == 0;
    if (close(out) != 0 || !written) return unlinkat(dir, fresh, 0), -1;
    if (renameat2(dir, fresh, dir, "game-folder", RENAME_NOREPLACE) == 0) {
      *named = 1;
      return 1;
    }
    unlinkat(dir, fresh, 0);
    if (errno != EEXIST) return -1;
  }
  return -1;
}

/* The history's folder for this game and `position`, reached without following a link; its folders made
 * where missing, and each folder that got a new name synced once. */
static int HistoryFolder(int position) {
  const char *state = getenv("XDG_STATE_HOME");
  char base[4096], game[4096], readable[41], below[4200], save[16];
  if (state == NULL || state[0] != '/') {
    const char *home = getenv("HOME");
    if (home == NULL || home[0] != '/') return -1;
    snprintf(base, sizeof base, "%s/.local/state", home);
    state = base;
  }
  if (getcwd(game, sizeof game) == NULL) return -1;
  ReadableName(readable, game);
  int root = open(state, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root < 0 && errno == ENOENT) {
    char above[4096];
    snprintf(above, sizeof above, "%s", state);
    *strrchr(above, '/') = '\0';
    const int parent = open(above[0] != '\0' ? above : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0 || (mkdir(state, 0700) != 0 && errno != EEXIST)) return -1;
    AddUnsynced(parent);
    root = open(state, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (root < 0) return -1;
  snprintf(save, sizeof save, "save%d", position);
  for (int i = 1; i <= 4; ++i) {
    char suffix[8] = "";
    if (i > 1) snprintf(suffix, sizeof suffix, "-%d", i);
    snprintf(below, sizeof below, "tamberlyx/%s-%016llx%s", readable, PathHash(game), suffix);
    struct open_how how = {.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                           .resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH};
    /* One call where the system resolves without links (openat2), else a call for each folder. */
    int dir = (int)syscall(SYS_openat2, root, below, &how, sizeof how);
    if (dir < 0 && (errno == ENOENT || errno == ENOSYS)) dir = OpenFolders(root, below);
    int changed = 0;
    const int ours = dir >= 0 ? NamesGame(dir, game, &changed) : -1;
    if (ours < 0) return -1;
    if (ours == 0) continue;
    const int position_folder = OpenOrMake(dir, save, &changed);
    /* The game's name and the position's folder, new in it, reach the disk with the folders made. */
    if (changed) AddUnsynced(dir);
    if (position_folder < 0 || SyncUnsynced() != 0) return -1;
    return position_folder;
  }
  errno = EEXIST;
  return -1;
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
  NoOtherHolders(folder.name);
  char line[64];
  WriteAll(1, line, (size_t)snprintf(line, sizeof line, "%s %d -> %ld\n", kNames[index], before, value),
           "the output");
  memcpy(replaced, image, (size_t)size);
  Encode(image, index, (int)value);
  KeepInHistory(position, replaced, (size_t)size);
  LockStillHeld(folder.fd);
  ReplacePlayerFile(&folder, image, (size_t)size, &former);
  ReleaseLock(folder.fd);
  return 0;
}

int main(int argc, char **argv) {
  const int position = argc >= 3 && argv[2][0] >= '1' && argv[2][0] <= '4' && argv[2][1] == '\0' ? argv[2][0] - '0' : 0;
  if (position != 0 && argc == 3 && strcmp(argv[1], "show") == 0) return Show(position);
  if (position != 0 && argc == 4 && strcmp(argv[1], "set") == 0 && Set(position, argv[3]) == 0) return 0;
  fputs("usage: command_floor show N | command_floor set N NAME=VALUE (N 1 to 4, VALUE 0 to 255)\n", stderr);
  return 2;
}
