"""Something else touches the position while a save runs: a second
Tamberlyx saving the same position, or the game writing its own save in
place. strace holds the first save at one call for a while (its window made
wide); the other writer acts meanwhile. One driver, a table of (disk,
delayed call, writer) rows: on ext4, and on FAT, exFAT and NTFS mounted
through FUSE."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import test_file_systems as disks
from harness import ATTRIBUTE_OFFSET, BINARY, FAILURE, MENU_PROMPT, PORTABLE, SAMPLE, TIME_LIMIT, Pane, reach_save_question

CHANGED = "PLAYER.DAT has changed since it was loaded.  Nothing was saved."
LOCKED = "Cause: another save of this position did not end."
# The same where the lock is a lock file, which the refusal names.
LOCKED_BY_FILE = "Cause: TAMBERLX.LCK says another save holds this position:"
SECOND = 1_000_000  # strace's delays are in microseconds
# The name of a save's own short-lived file.
SHORT_LIVED = re.compile(r"^TLX[0-9A-Z]{5}\.TMP$", re.IGNORECASE)


def with_strength(image, value):
    changed = bytearray(image)
    changed[ATTRIBUTE_OFFSET] = value ^ ((image[0] + 3 * ATTRIBUTE_OFFSET) & 0xFF)
    return bytes(changed)


# The calls a save can be held at: the new file's sync (before the backup is
# made; which of the save's syncs that is, after the lock file's and the
# history's, a save of the same kind run beforehand tells), and every rename
# (an exchange where the disk has one, and the renames: of a copied backup
# into place, where there is one, and of the new file over PLAYER.DAT).
HOLDS = {
    "new file synced": "fsync",
    "new file put in place": "replace",
}
# A line of strace -y: the call, its file handle's path, its result.
TRACED_CALL = re.compile(r'^\d+\s+(\w+)\((\d+)<([^>]*)>(?:, (?:".*"(?:\.\.\.)?|\S+), (\d+))?.*\)\s+= (-?\d+)')

# (delayed call, seconds held, writer, what must come of it). "lock": the
# second save waits for the first, then fails or sees the first one's file;
# "game kept": the game's bytes are PLAYER.DAT afterwards and the save says
# it changed, on every disk (where names cannot swap, the replaced file is
# held open across the rename and read again). The second save's writer
# may reach the folder by another spelling of the game folder's path
# ("other spelling", where the disk ignores case), or both saves may find
# the disk's own lock refused and take the lock file ("lock file").
ROWS = [
    ("new file synced", 1, "second save", "lock"),
    ("new file synced", 3, "second save", "lock"),
    ("new file put in place", 3, "second save", "lock"),
    ("new file synced", 3, "second save, other spelling", "lock"),
    ("new file synced", 20, "second save, lock file", "lock"),
    ("new file synced", 2, "game", "game kept"),
    ("new file put in place", 2, "game", "game kept"),
]
NO_FLOCK = "strace -f -qq --seccomp-bpf -o /dev/null -e trace=flock -e inject=flock:error=ENOLCK"


class SaveRaces:
    """The rows on one disk; `place_for_game()` gives where the games go."""

    rows = ROWS

    def lay_out(self):
        self.game = os.path.join(self.place_for_game(), "GAME%d" % self.laid)
        self.laid += 1
        subprocess.run([SAMPLE, self.game], check=True)
        self.folder = os.path.join(self.game, "SAVE1")
        with open(os.path.join(self.folder, "PLAYER.DAT"), "rb") as f:
            self.former = f.read()

    def pane(self, runner="", game=None):
        pane = Pane(game or self.game, runner=runner)
        self.addCleanup(pane.close)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        return pane

    def call_to_hold(self, hold, no_flock):
        """The call a save is held at, and which of its kind it is, as a save
        of a game laid out as the row's is makes them (the second of two, so
        that the history's root is there as it is for the row): the new
        file's fsync, the first of a short-lived file of the save folder
        that was written the image's size; or the call that puts the new
        file in PLAYER.DAT's place (an exchange, or a rename over it)."""
        for _ in range(2):
            trial = os.path.join(self.place_for_game(), "TRIAL%d" % self.laid)
            self.laid += 1
            subprocess.run([SAMPLE, trial], check=True)
            trace = os.path.join(self.work, "trial.trace")
            subprocess.run(["strace", "-f", "-qq", "--seccomp-bpf", "-y", "-o", trace, "-e", "trace=fsync,write,flock,rename,renameat2"]
                           + (["-e", "inject=flock:error=ENOLCK"] if no_flock else [])
                           + [BINARY, "set", "-C", trial, "1", "A=30"],
                           check=True, stdout=subprocess.DEVNULL, timeout=6 * TIME_LIMIT)
            written, seen, found = {}, {}, None
            with open(trace) as f:
                for line in f:
                    call = re.match(r"^\d+\s+(\w+)\(", line)
                    if not call:
                        continue
                    call = call.group(1)
                    seen[call] = seen.get(call, 0) + 1
                    match = TRACED_CALL.match(line)
                    if call in ("rename", "renameat2"):
                        names = re.findall(r'"([^"]*)"', line)
                        if (found is None and hold == "replace" and len(names) == 2
                                and SHORT_LIVED.match(os.path.basename(names[0]))
                                and os.path.basename(names[1]).upper() == "PLAYER.DAT"):
                            found = (call, seen[call])
                    elif match:
                        _, handle, path, size, _ = match.groups()
                        # A file of the trial's own save folder, not of the history's save1.
                        short_lived = (os.path.dirname(path) == os.path.join(os.path.realpath(trial), "SAVE1")
                                       and SHORT_LIVED.match(os.path.basename(path)))
                        if call == "write" and short_lived:
                            written[handle] = int(size or 0)
                        elif (call == "fsync" and hold == "fsync" and found is None and short_lived
                              and written.get(handle) == len(self.former)):
                            found = (call, seen[call])
            os.remove(trace)
            shutil.rmtree(trial, ignore_errors=True)
        self.assertIsNotNone(found, "no such call in a save's trace: " + hold)
        return found

    def held(self, hold, seconds, no_flock=False):
        call, number = self.call_to_hold(HOLDS[hold], no_flock)
        traced = [call] + (["flock"] if no_flock else [])
        runner = ["strace", "-f", "-qq", "--seccomp-bpf", "-o", "/dev/null", "-e", "trace=" + ",".join(traced),
                  "-e", "inject=%s:delay_enter=%d:when=%d" % (call, seconds * SECOND, number)]
        if no_flock:
            runner += ["-e", "inject=flock:error=ENOLCK"]
        return " ".join(runner)

    def write_as_the_game(self, image):
        with open(os.path.join(self.folder, "PLAYER.DAT"), "r+b") as f:
            f.write(image)
            f.flush()
            os.fsync(f.fileno())

    def files(self):
        found = {}
        for name in os.listdir(self.folder):
            with open(os.path.join(self.folder, name), "rb") as f:
                found[name] = f.read()
        return found

    def outcome(self, pane):
        """What the pane's save said: "saved", "changed" or the cause line."""
        deadline = time.monotonic() + 2 * TIME_LIMIT
        while time.monotonic() < deadline:
            if pane.row(9) == MENU_PROMPT:
                return "saved"
            if pane.row(2) == CHANGED:
                return "changed"
            if pane.row(2) == FAILURE and pane.row(4).startswith("Cause: "):
                return pane.row(4)
            time.sleep(0.05)
        raise AssertionError("no outcome; the screen shows:\n" + pane.text())

    def run_row(self, hold, seconds, writer, expected):
        self.lay_out()
        no_flock = writer.endswith("lock file")
        first = self.pane(self.held(hold, seconds, no_flock))
        reach_save_question(first, value="30")
        mine = with_strength(self.former, 30)
        if writer.startswith("second save"):
            # The same folder by another spelling of its path: GAME0 as game0.
            spelt = os.path.join(os.path.dirname(self.game), os.path.basename(self.game).lower())
            second = self.pane(NO_FLOCK if no_flock else "", spelt if writer.endswith("spelling") else None)
            reach_save_question(second, value="31")
        first.keys("y")
        # The save has its lock and its new file once that file is in the
        # folder: from there on it is held, for `seconds`, at `hold`.
        first.wait_for(lambda: any(SHORT_LIVED.match(name) for name in os.listdir(self.folder)),
                       "the first save's new file")
        game = with_strength(self.former, 12)
        if writer.startswith("second save"):
            if writer.endswith("lock file"):
                # Past the 15 s at which a lock file used to be taken over,
                # and the second save's 2 s wait ends well before the first does.
                time.sleep(seconds - 5)
            second.keys("y")
            said = self.outcome(second)
        else:
            self.write_as_the_game(game)
        said_first = self.outcome(first)
        left = self.files()
        others = {name for name in left if name not in ("DESC", "PLAYER.DAT", "PLAYER.OLD")}
        self.assertEqual(others, set())
        self.assertIn(left.get("PLAYER.OLD", self.former), (self.former, game, mine))
        if expected == "lock":
            # The first save holds the lock; the second waits 2 s for it.
            self.assertEqual(said_first, "saved")
            self.assertIn(said, (LOCKED, LOCKED_BY_FILE) if seconds > 2 else ("changed",))
            self.assertEqual(left["PLAYER.DAT"], mine)
            return "first saved, second: %s" % said
        self.assertEqual(expected, "game kept")
        self.assertEqual(left["PLAYER.DAT"], game, "the game's save was lost")
        self.assertEqual(said_first, "changed")
        # Nothing was saved: PLAYER.OLD is as it was (none here), not a second name of PLAYER.DAT.
        self.assertNotIn("PLAYER.OLD", left)
        return "the game's save kept, the first save said it changed"

    def test_rows(self):
        if os.geteuid() != 0 or shutil.which("strace") is None:
            self.skipTest("needs root and strace")
        self.laid = 0
        for hold, seconds, writer, expected in self.rows:
            with self.subTest(disk=self.label, hold=hold, seconds=seconds, writer=writer):
                print("\n%s, %s held %d s, %s: %s" % (self.label, hold, seconds, writer,
                                                      self.run_row(hold, seconds, writer, expected)))


class Ext4Test(SaveRaces, unittest.TestCase):
    label = "ext4"
    # Another spelling is another folder here.
    rows = [row for row in ROWS if not row[2].endswith("spelling")]

    def setUp(self):
        if not BINARY or not SAMPLE:
            self.fail("TAMBERLYX_BIN and TAMBERLYX_SAMPLE must name the built programs")
        self.work = tempfile.mkdtemp(prefix="tamberlyx-races-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def place_for_game(self):
        return self.work


class OnAMountedDisk(SaveRaces, disks.MountedDisk):
    # The lock file's long row runs once, on ext4.
    rows = [row for row in ROWS if row[1] < 10]

    def place_for_game(self):
        return self.mount_point


class FatTest(OnAMountedDisk, unittest.TestCase):
    # fusefat corrupts a file rewritten in place, as the game rewrites it:
    # only the rows of two saves run there.
    disk = disks.FAT
    label = "FAT"
    rows = [row for row in ROWS if row[2] != "game" and row[1] < 10]


class ExfatTest(OnAMountedDisk, unittest.TestCase):
    disk = disks.EXFAT
    label = "exFAT"


class NtfsTest(OnAMountedDisk, unittest.TestCase):
    disk = disks.NTFS
    label = "NTFS"
    # ntfs-3g tells names apart by case: another spelling is another folder.
    rows = [row for row in OnAMountedDisk.rows if not row[2].endswith("spelling")]


if __name__ == "__main__":
    unittest.main()
