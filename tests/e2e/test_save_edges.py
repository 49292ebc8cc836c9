"""The edges of a save by the commands, on the disks players keep their games
on: the local disk, a tmpfs, and FAT, exFAT and NTFS made fresh on an image
and mounted through FUSE. The game and the history both live on the disk
under test, each run with a state folder of its own:

- another process holds a file of the save folder open: the save refuses;
- the program killed at each call of a save that changes something on a
  disk: the character from before is never lost, and the next save clears up;
- history copies stamped ahead of the clock: the new copies are kept;
- restore with PLAYER.DAT gone: only whole copies are put back;
- lock files that are empty, cut short, a folder, a link, or name a process
  that is not theirs (FAT and exFAT use them; elsewhere when flock is refused)."""
import collections
import glob
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

import test_file_systems as disks
from harness import ALONE, ATTRIBUTE_OFFSET, BINARY, SAMPLE, TIME_LIMIT

# The programs run from folders of the tests' own: their paths made whole.
PROGRAM = os.path.abspath(BINARY) if BINARY else ""
MAKE_SAMPLE = os.path.abspath(SAMPLE) if SAMPLE else ""

# The name of a save's short-lived files: TLXnnnnn.TMP in the save folder,
# tlxnnnnn.tmp in the history.
SHORT_LIVED = re.compile(r"^tlx[0-9a-z]{5}\.tmp$", re.IGNORECASE)
# The calls at which the save is killed: each one on a file or a descriptor
# that can change something on a disk, or that takes the lock.
KILL_POINTS = ["openat", "close", "mkdir", "fchmod", "write", "fsync", "fdatasync", "ftruncate", "renameat2",
               "renameat", "rename", "link", "linkat", "unlink", "unlinkat", "symlink", "rmdir", "flock"]
LOCK_FILE = "TAMBERLX.LCK"
STRACE = ["strace", "-f", "-qq"]
# Where flock is refused, a save takes a lock file instead.
NO_FLOCK = STRACE + ["-o", "/dev/null", "-e", "trace=flock", "-e", "inject=flock:error=ENOLCK"]
# A process that holds a file open until its standard input is closed; a
# folder, as a listing of it holds it, in the mode "folder".
HOLDER = ("import os, sys\n"
          "held = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY) if sys.argv[2] == 'folder' "
          "else open(sys.argv[1], sys.argv[2])\n"
          "print('open', flush=True)\nsys.stdin.read()\n")


def with_strength(image, value):
    """`image` with Strength set to `value`, under the image's own key byte."""
    changed = bytearray(image)
    changed[ATTRIBUTE_OFFSET] = value ^ ((image[0] + 3 * ATTRIBUTE_OFFSET) & 0xFF)
    return bytes(changed)


def strength(image):
    return image[ATTRIBUTE_OFFSET] ^ ((image[0] + 3 * ATTRIBUTE_OFFSET) & 0xFF)


def start_time(pid):
    """Field 22 of /proc/PID/stat: when the process started, in clock ticks since boot."""
    with open("/proc/%d/stat" % pid) as f:
        stat = f.read()
    return int(stat[stat.rindex(")") + 2:].split()[19])


def holder_text(pid, started):
    """The text of a lock file that names process `pid`, started at `started`, of this machine and boot."""
    with open("/proc/sys/kernel/random/boot_id") as f:
        boot = f.read().strip()
    return "Tamberlyx-save 4242 process %d started %d boot %s machine %s since %d\n" % (
        pid, started, boot, socket.gethostname(), int(time.time()))


def entry(path):
    """What is at `path`, without following a link: ("link", target),
    ("folder", names), ("file", bytes) or None."""
    if os.path.islink(path):
        return "link", os.readlink(path)
    if os.path.isdir(path):
        return "folder", sorted(os.listdir(path))
    if os.path.exists(path):
        with open(path, "rb") as f:
            return "file", f.read()
    return None


class SaveEdges:
    """What every disk's tests share: a fresh game and state folder on the
    disk for each case, and the program run on them. The disk's setUp gives
    `self.work`, a folder of the test's own on the local disk."""

    ignores_case = False

    def lay_out(self):
        """A fresh sample game, GAMEn, and an empty state folder, STATEn, on
        the disk, in place of the ones laid out before (the disks are small)."""
        if getattr(self, "laid", 0):
            shutil.rmtree(self.game)
            shutil.rmtree(self.state, ignore_errors=True)
        self.laid = getattr(self, "laid", 0) + 1
        self.game = os.path.join(self.place_for_game(), "GAME%d" % self.laid)
        self.state = os.path.join(self.place_for_game(), "STATE%d" % self.laid)
        subprocess.run([MAKE_SAMPLE, self.game], check=True, timeout=TIME_LIMIT)
        self.folder = os.path.join(self.game, "SAVE1")
        self.original = self.file("PLAYER.DAT")

    def tamberlyx(self, *arguments, runner=()):
        environment = dict(os.environ, XDG_STATE_HOME=self.state)
        result = subprocess.run(list(runner) + [PROGRAM, "-C", self.game] + list(arguments), cwd=self.work,
                                env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=6 * TIME_LIMIT)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def file(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def write_file(self, path, data):
        """Writes a new file at `path` (a file cut short is written anew: fusefat
        mangles files rewritten in place)."""
        if os.path.exists(path):
            os.remove(path)
        with open(path, "wb") as f:
            f.write(data)

    def names(self):
        return sorted(os.listdir(self.folder))

    def history_folder(self):
        """The history's folder of position 1, or None while there is none."""
        found = glob.glob(os.path.join(self.state, "tamberlyx", "*", "save1"))
        self.assertLessEqual(len(found), 1, found)
        return found[0] if found else None

    def kept(self):
        """The kept copies of position 1: name -> bytes."""
        folder = self.history_folder()
        copies = {}
        for name in sorted(os.listdir(folder)) if folder else []:
            if name.endswith(".dat"):
                with open(os.path.join(folder, name), "rb") as f:
                    copies[name] = f.read()
        return copies

    def places_of(self, image):
        """Where `image` is: PLAYER.DAT, PLAYER.OLD, kept copies."""
        places = [name for name in ("PLAYER.DAT", "PLAYER.OLD") if os.path.isfile(os.path.join(self.folder, name))
                  and self.file(name) == image]
        return places + ["history " + name for name, data in self.kept().items() if data == image]

    def leftovers(self):
        """The short-lived files left in the game folder and the state folder."""
        found = []
        for top in (self.game, self.state):
            for parent, _, names in os.walk(top):
                found += [os.path.join(parent, name) for name in names if SHORT_LIVED.match(name)]
        return found

    def check_disk(self):
        """Where the disk has a checker, the disk checks clean after the kills."""

    def need_root_and(self, *tools):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        missing = [tool for tool in tools if shutil.which(tool) is None]
        if missing:
            self.skipTest("needs %s, not installed here" % ", ".join(missing))


class HeldOpen:
    """The game holds a file of the save folder open across the save."""

    def hold_open(self, path, mode):
        holder = subprocess.Popen(["python3", "-c", HOLDER, path, mode], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)

        def let_go():
            if holder.poll() is None:
                holder.stdin.close()
                holder.wait(TIME_LIMIT)
                holder.stdout.close()
        self.addCleanup(let_go)
        self.assertEqual(holder.stdout.readline(), "open\n")
        return holder, let_go

    def test_a_save_refuses_while_another_process_holds_a_file_of_the_save_open(self):
        # (what is held, its path in the game folder, the mode it is opened in)
        rows = [("PLAYER.DAT for writing, as the game holds it", "SAVE1/PLAYER.DAT", "r+b"),
                ("DESC for reading", "SAVE1/DESC", "rb")]
        if self.ignores_case:
            rows.append(("PLAYER.DAT by another spelling", "save1/player.dat", "r+b"))
        for label, path, mode in rows:
            with self.subTest(label):
                self.lay_out()
                before = self.names()
                holder, let_go = self.hold_open(os.path.join(self.game, path), mode)
                try:
                    status, out, err = self.tamberlyx("set", "1", "A=30")
                    self.assertEqual(status, 1, "the save was not refused: %r" % err)
                    self.assertIn("has files of this save open", err)
                    self.assertIn("python3 (process %d)" % holder.pid, err)
                    self.assertEqual(self.file("PLAYER.DAT"), self.original)
                    self.assertEqual((self.names(), self.leftovers()), (before, []))
                finally:
                    let_go()
                # Once the game lets go, the same save goes through.
                status, out, err = self.tamberlyx("set", "1", "A=30")
                self.assertEqual((status, out), (0, "Strength 22 -> 30\n"), err)
                self.assertEqual(self.file("PLAYER.DAT"), with_strength(self.original, 30))

    def test_a_process_listing_the_save_folder_holds_none_of_its_files(self):
        # A file manager or a shell's ls, in the middle of a listing: it can
        # write no save over this one.
        self.lay_out()
        self.hold_open(os.path.join(self.game, "SAVE1"), "folder")
        status, out, err = self.tamberlyx("set", "1", "A=30")
        self.assertEqual((status, out), (0, "Strength 22 -> 30\n"), err)
        self.assertEqual(self.file("PLAYER.DAT"), with_strength(self.original, 30))


class KilledSaves:
    """A kill -9 at each call of a save that can change something, each on a
    fresh game and history: the save is run under strace, which kills it at
    the Nth call of one kind, for every call of a whole save in turn."""

    def route(self):
        """The calls of one whole save that can be killed, in order, as (call,
        its number among its kind), from the lock on: before it, nothing is
        written."""
        self.lay_out()
        trace = os.path.join(self.work, "route")
        status, _, err = self.tamberlyx("set", "1", "A=30", runner=list(ALONE) + STRACE + [
            "-o", trace, "-e", "trace=" + ",".join(KILL_POINTS)])
        self.assertEqual(status, 0, err)
        seen = collections.Counter()
        calls = []
        with open(trace) as f:
            for line in f:
                match = re.match(r"^\d+\s+(\w+)\(", line)
                if match:
                    seen[match.group(1)] += 1
                    calls.append((match.group(1), seen[match.group(1)]))
        self.assertIn(("flock", 1), calls)
        return calls[calls.index(("flock", 1)):]

    def test_a_kill_at_any_call_of_a_save_loses_no_character(self):
        self.need_root_and("strace", "unshare")
        calls = self.route()
        self.assertIn("fsync", dict(calls))
        for call, number in calls:
            with self.subTest(call=call, number=number):
                self.lay_out()
                status, _, err = self.tamberlyx("set", "1", "A=30", runner=list(ALONE) + STRACE + [
                    "-o", "/dev/null", "-e", "trace=" + call,
                    "-e", "inject=%s:signal=SIGKILL:when=%d" % (call, number)])
                self.assertIn(status, (-9, 128 + 9), "the save was not killed: %s" % err)
                self.assertNotEqual(self.places_of(self.original), [], "the character from before is lost")
                self.assertIn(self.file("PLAYER.DAT"), (self.original, with_strength(self.original, 30)))
                # The next save goes through and clears what the killed one left: in
                # the game's history folder, where saves of two positions may name the
                # game at once, once a minute old.
                for leftover in self.leftovers():
                    if leftover.startswith(self.state):
                        stamp = os.stat(leftover).st_mtime - 61
                        os.utime(leftover, (stamp, stamp))
                status, out, err = self.tamberlyx("set", "1", "A=31")
                self.assertEqual(status, 0, err)
                self.assertEqual(strength(self.file("PLAYER.DAT")), 31)
                self.assertNotEqual(self.places_of(self.original), [], "the character from before is lost")
                self.assertEqual(self.leftovers(), [])
                self.assertEqual(self.names(), ["DESC", "PLAYER.DAT", "PLAYER.OLD"])
        self.check_disk()
        print("\n%s: %d kills, at %s" % (self.label, len(calls), dict(collections.Counter(c for c, _ in calls))))


class HistoryAhead:
    """Copies in the history stamped ahead of the clock."""

    def test_copies_stamped_ahead_of_the_clock_push_out_no_new_copy(self):
        # (label, the name of the i-th copy laid out)
        rows = [("named as earlier releases named them", lambda i: "20990101T000000.%03dZ.dat" % i),
                ("named with their order and size", lambda i: "20990101T000000.%03dZ-%d-311.dat" % (i, i + 5))]
        for label, name in rows:
            with self.subTest(label):
                self.lay_out()
                # A first save makes the history's folder; its copy is taken away.
                self.assertEqual(self.tamberlyx("set", "1", "A=30")[0], 0)
                folder = self.history_folder()
                for made in self.kept():
                    os.remove(os.path.join(folder, made))
                for i in range(100):
                    self.write_file(os.path.join(folder, name(i)), with_strength(self.original, 100 + i))
                replaced = []
                for value in (31, 32):
                    replaced.insert(0, self.file("PLAYER.DAT"))
                    status, _, err = self.tamberlyx("set", "1", "A=%d" % value)
                    self.assertEqual((status, err), (0, ""))
                    kept = self.kept()
                    self.assertEqual(len(kept), 100, sorted(kept))
                    status, out, err = self.tamberlyx("history", "1")
                    self.assertEqual((status, err), (0, ""))
                    listed = [line.split()[0] for line in out.splitlines()[1:]]
                    self.assertEqual(len(listed), 100, out)
                    newest = []
                    for stamp in listed[:len(replaced)]:
                        (copy,) = [data for made, data in kept.items() if re.match(re.escape(stamp) + r"[-.]", made)]
                        newest.append(copy)
                    self.assertEqual([strength(copy) for copy in newest], [strength(copy) for copy in replaced])
                    self.assertEqual(newest, replaced)


class RestoreWithoutPlayerFile:
    """restore with PLAYER.DAT gone, from copies whole or cut short."""

    def test_restore_puts_back_only_a_whole_copy(self):
        # (label, what restore is given, whether PLAYER.DAT is taken away, the
        # copy cut to 120 bytes if any, what the message must say)
        rows = [
            ("PLAYER.OLD cut short, PLAYER.DAT gone", (), True, "PLAYER.OLD",
             "PLAYER.OLD is 120 bytes and the newest kept copy 311"),
            ("PLAYER.OLD cut short, PLAYER.DAT there", (), False, "PLAYER.OLD", "PLAYER.OLD is 120 bytes"),
            ("a kept copy cut short, PLAYER.DAT gone", ("newest",), True, "kept", "120 bytes"),
            ("PLAYER.OLD whole, PLAYER.DAT gone", (), True, None, None),
            ("a kept copy whole, PLAYER.DAT gone", ("newest",), True, None, None),
            ("the oldest kept copy whole, PLAYER.DAT gone", ("oldest",), True, None, None),
        ]
        for label, when, gone, cut, message in rows:
            with self.subTest(label):
                self.lay_out()
                for value in ("30", "31"):
                    self.assertEqual(self.tamberlyx("set", "1", "A=" + value)[0], 0)
                status, out, _ = self.tamberlyx("history", "1")
                stamps = [line.split()[0] for line in out.splitlines()[1:]]
                self.assertEqual(len(stamps), 2, out)
                arguments = ["restore", "1"] + [stamps[0] if w == "newest" else stamps[-1] for w in when]
                copies = self.kept()
                wanted = self.file("PLAYER.OLD")
                if when:
                    (name,) = [made for made in copies if made.startswith(arguments[-1])]
                    wanted = copies[name]
                if gone:
                    os.remove(os.path.join(self.folder, "PLAYER.DAT"))
                if cut == "PLAYER.OLD":
                    self.write_file(os.path.join(self.folder, "PLAYER.OLD"), wanted[:120])
                elif cut == "kept":
                    self.write_file(os.path.join(self.history_folder(), name), wanted[:120])
                before = {name: entry(os.path.join(self.folder, name)) for name in self.names()}
                status, out, err = self.tamberlyx(*arguments)
                if message is None:
                    self.assertEqual(status, 0, err)
                    self.assertEqual(self.file("PLAYER.DAT"), wanted)
                    continue
                self.assertEqual(status, 1, out)
                self.assertIn(message, err)
                self.assertIn("311", err)
                self.assertEqual({name: entry(os.path.join(self.folder, name)) for name in self.names()}, before)
                self.assertEqual(self.leftovers(), [])


class LockFiles:
    """What a save makes of a TAMBERLX.LCK it finds in the save folder.
    `lock_runner` is what the save runs under so that it takes a lock file."""

    lock_runner = ()

    def test_a_lock_file_is_taken_over_only_when_it_names_no_live_save(self):
        def made(text):
            def plant(path):
                with open(path, "w") as f:
                    f.write(text)
            return plant

        def link(path):
            target = os.path.join(self.work, "lock-target")
            made("")(target)
            os.utime(target, (time.time() - 60, time.time() - 60))
            try:
                os.symlink(target, path)
            except OSError as error:
                self.skipTest("no links on this disk: %s" % error.strerror)

        def age(path):
            then = time.time() - 11
            os.utime(path, (then, then), follow_symlinks=not os.path.islink(path))

        cut_short = holder_text(1, start_time(1))[:30]
        # (label, what is laid out as TAMBERLX.LCK, what a save makes of it
        # just laid out and, when there is a second, once it is 11 s old)
        rows = [
            ("an empty file", made(""), ["refused", "taken over"]),
            ("a file cut short", made(cut_short), ["refused", "taken over"]),
            ("a folder", os.mkdir, ["refused", "refused"]),
            ("a link to an old empty file", link, ["refused", "refused"]),
            ("PID 1 with another start time", made(holder_text(1, start_time(1) + 1)), ["taken over"]),
            ("PID 1 with its own start time", made(holder_text(1, start_time(1))), ["refused", "refused"]),
        ]
        for label, plant, outcomes in rows:
            with self.subTest(label):
                self.lay_out()
                lock = os.path.join(self.folder, LOCK_FILE)
                plant(lock)
                outside = entry(os.path.join(self.work, "lock-target"))
                for step, outcome in enumerate(outcomes):
                    if step:
                        age(lock)
                    found = entry(lock)
                    status, out, err = self.tamberlyx("set", "1", "A=30", runner=self.lock_runner)
                    self.assertEqual(self.leftovers(), [])
                    self.assertEqual(entry(os.path.join(self.work, "lock-target")), outside)
                    if outcome == "taken over":
                        self.assertEqual((status, out), (0, "Strength 22 -> 30\n"), err)
                        self.assertEqual(self.file("PLAYER.DAT"), with_strength(self.original, 30))
                        self.assertEqual(self.names(), ["DESC", "PLAYER.DAT", "PLAYER.OLD"])
                        continue
                    self.assertEqual(status, 1, out)
                    self.assertIn(LOCK_FILE, err)
                    self.assertEqual(self.file("PLAYER.DAT"), self.original)
                    self.assertEqual(self.names(), ["DESC", "PLAYER.DAT", LOCK_FILE])
                    self.assertEqual(entry(lock), found)


# The disks.

class OnTheLocalDisk(SaveEdges):
    label = "the local disk"

    def setUp(self):
        if not BINARY or not SAMPLE:
            self.fail("TAMBERLYX_BIN and TAMBERLYX_SAMPLE must name the built programs")
        self.work = tempfile.mkdtemp(prefix="tamberlyx-edges-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def place_for_game(self):
        return self.work


class OnTmpfs(OnTheLocalDisk):
    label = "tmpfs"

    def setUp(self):
        super().setUp()
        self.need_root_and("mount", "umount")
        self.mount_point = os.path.join(self.work, "tmpfs")
        os.mkdir(self.mount_point)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16m", "tmpfs", self.mount_point],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: %s" % mounted.stdout.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", self.mount_point])

    def place_for_game(self):
        return self.mount_point


class OnAMountedDisk(SaveEdges, disks.MountedDisk):
    @property
    def label(self):
        return self.disk.label

    @property
    def ignores_case(self):
        return self.disk.ignores_case

    def check_disk(self):
        self.unmount()
        status, report = disks.run(*self.disk.check, self.device)
        self.assertEqual(status, 0, report)

    def place_for_game(self):
        return self.mount_point


class LocalDiskTest(HeldOpen, HistoryAhead, RestoreWithoutPlayerFile, LockFiles, OnTheLocalDisk, unittest.TestCase):
    # flock works here: the save takes a lock file when it is refused.
    lock_runner = NO_FLOCK

    def test_a_lock_file_is_taken_over_only_when_it_names_no_live_save(self):
        self.need_root_and("strace")
        super().test_a_lock_file_is_taken_over_only_when_it_names_no_live_save()


class TmpfsTest(HeldOpen, KilledSaves, OnTmpfs, unittest.TestCase):
    pass


class FatTest(HeldOpen, KilledSaves, HistoryAhead, RestoreWithoutPlayerFile, LockFiles, OnAMountedDisk,
              unittest.TestCase):
    disk = disks.FAT


class ExfatTest(HeldOpen, KilledSaves, LockFiles, OnAMountedDisk, unittest.TestCase):
    disk = disks.EXFAT


class NtfsTest(HeldOpen, KilledSaves, OnAMountedDisk, unittest.TestCase):
    disk = disks.NTFS


if __name__ == "__main__":
    unittest.main()
