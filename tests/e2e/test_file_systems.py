"""Saves on the disks players keep their games on: FAT, exFAT and NTFS, each
made fresh on an image and mounted through FUSE, with the sample game copied
onto it and the built program run in the game folder there, under strace so
that the route each save takes can be checked too."""
import ctypes
import errno
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import ATTRIBUTE_PROMPT, BINARY, FAILURE, MENU_PROMPT, PORTABLE, SAMPLE, SAVE_QUESTION, TIME_LIMIT, Pane

IMAGE_SIZE = 8 * 1024 * 1024
FAT32_IMAGE_SIZE = 40 * 1024 * 1024  # FAT32 wants 65,525 clusters or more
LARGEST_PLAYER_FILE = 32767
ROOM_LEFT = 8192  # what the filler leaves free: less than a large player.dat needs
CLUSTERS_OF_LARGE_FILE = 32768  # what a large player.dat takes on each of these disks
TRACED = "linkat,renameat2,rename,fchmod,openat,unlink,unlinkat"
KEY = 90  # the sample's SAVE1 decodes under its own key byte


def encode(image, index, value):
    """`image` with attribute `index` set to `value` under the key KEY."""
    offset = 31 + index
    changed = bytearray(image)
    changed[offset] = value ^ ((KEY + 3 * offset) & 0xFF)
    return bytes(changed)


def run(*command):
    """Runs a command to its end; its status and what it printed."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=6 * TIME_LIMIT)
    return result.returncode, result.stdout


def poll(condition, what):
    deadline = time.monotonic() + 3 * TIME_LIMIT
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def held_open(path):
    """True while a process has `path` open (a FUSE daemon its image, say)."""
    target = os.path.realpath(path)
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            fds = os.listdir("/proc/%s/fd" % pid)
        except OSError:
            continue
        for fd in fds:
            try:
                if os.readlink("/proc/%s/fd/%s" % (pid, fd)) == target:
                    return True
            except OSError:
                pass
    return False


def mounted(path):
    """True while `path` is a mount point, even one whose driver has died
    (where os.path.ismount, which looks at the folder, says False)."""
    with open("/proc/self/mounts") as mounts:
        return any(line.split()[1] == path for line in mounts)


_libc = ctypes.CDLL(None, use_errno=True)


def rename_no_replace(source, target):
    """renameat2 with RENAME_NOREPLACE: 0, or the error's name."""
    if _libc.renameat2(-100, source.encode(), -100, target.encode(), 1) == 0:
        return 0
    return errno.errorcode[ctypes.get_errno()]


def outcome(call):
    try:
        call()
        return 0
    except OSError as error:
        return errno.errorcode[error.errno]


# One line of strace's output: the call, its quoted arguments, its result.
TRACE_LINE = re.compile(r'^\d+\s+(\w+)\((.*)\)\s+= (-?\d+)(?: (\w+))?')


def save_calls(trace_file, folder):
    """The calls of the traced run that name files in `folder` (DESC and the
    folder itself left out) and every fchmod, as (call, names, result, flags)
    tuples; a result is 0 for success, else the error's name."""
    calls = []
    with open(trace_file) as trace:
        for line in trace:
            match = TRACE_LINE.match(line)
            if not match:
                continue
            call, arguments, value, error = match.groups()
            names = [os.path.basename(path) for path in re.findall(r'"([^"]*)"', arguments)
                     if path.startswith(folder + "/")]
            if call != "fchmod" and (not names or names == ["DESC"]):
                continue
            flags = "O_CREAT" if "O_CREAT" in arguments else ""
            calls.append((call, names, error or 0, flags))
    return calls


class Disk:
    """One kind of file system: the commands that make, mount and check it
    (each given the image or loop device last, the mount point after it), and
    what the probe finds it refuses: link and fchmod results, 0 or an error."""

    def __init__(self, label, make, mount, check, size=IMAGE_SIZE, on_loop_device=False, link=0, set_mode=0,
                 ignores_case=False, full="No space left on device"):
        self.label, self.make, self.mount, self.check = label, make, mount, check
        self.full = full  # the driver's words for a full disk
        self.size, self.on_loop_device = size, on_loop_device
        self.link, self.set_mode, self.ignores_case = link, set_mode, ignores_case

    def tools(self):
        return [command[0] for command in (self.make, self.mount, self.check)] + (
            ["losetup"] if self.on_loop_device else [])


# fusefat reports a full disk as EPERM.
FAT = Disk("FAT", ["mkfs.vfat", "-F", "32"], ["fusefat", "-o", "rw+"], ["fsck.fat", "-n"], size=FAT32_IMAGE_SIZE,
           link="EPERM", set_mode="ENOSYS", ignores_case=True, full="Operation not permitted")
EXFAT = Disk("exFAT", ["mkfs.exfat"], ["mount.exfat-fuse"], ["fsck.exfat", "-n"], on_loop_device=True,
             link="EPERM", ignores_case=True)
# ntfsfix checks the boot sectors and the MFT's mirror; Debian has no fuller NTFS checker.
NTFS = Disk("NTFS", ["mkntfs", "-F", "-f", "-q"], ["ntfs-3g"], ["ntfsfix", "-n"])


class MountedDisk:
    """A fresh disk of the kind `disk` mounted for each test, with the sample
    game laid out beside it. Mixed into a unittest.TestCase with `disk` set."""

    def setUp(self):
        if not BINARY or not SAMPLE:
            self.fail("TAMBERLYX_BIN and TAMBERLYX_SAMPLE must name the built programs")
        self.skip_where_the_machine_refuses()
        self.work = tempfile.mkdtemp(prefix="tamberlyx-disk-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.sample = os.path.join(self.work, "sample")
        subprocess.run([SAMPLE, self.sample], check=True)
        self.device = os.path.join(self.work, "disk.img")
        with open(self.device, "wb") as image:
            image.truncate(self.disk.size)
        if self.disk.on_loop_device:
            self.attach_loop_device()
        status, report = run(*self.disk.make, self.device)
        self.assertEqual(status, 0, report)
        self.mount_point = os.path.join(self.work, "mnt")
        os.mkdir(self.mount_point)
        # The driver stays behind as a daemon: its output goes to a file, not a pipe.
        with open(os.path.join(self.work, "mount.log"), "w") as log:
            status = subprocess.run(self.disk.mount + [self.device, self.mount_point], stdout=log,
                                    stderr=log).returncode
        self.addCleanup(self.unmount)
        self.assertEqual(status, 0, self.read_work_file("mount.log"))
        poll(lambda: os.path.ismount(self.mount_point), "the disk to be mounted")
        self.game = os.path.join(self.mount_point, "GAME")
        self.panes = []

    def skip_where_the_machine_refuses(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a disk image needs root")
        try:
            os.close(os.open("/dev/fuse", os.O_RDWR))
        except OSError as error:
            self.skipTest("FUSE is not available here: /dev/fuse: %s" % error.strerror)
        missing = [tool for tool in self.disk.tools() + ["strace", "umount"] if not shutil.which(tool)]
        if missing:
            self.skipTest("%s needs %s, not installed here" % (self.disk.label, ", ".join(missing)))

    def attach_loop_device(self):
        status, output = run("losetup", "--find", "--show", self.device)
        if status != 0:
            self.skipTest("no loop device can be had here: " + output.strip())
        image, self.device = self.device, output.strip()
        self.addCleanup(self.detach_loop_device, image)

    def detach_loop_device(self, image):
        poll(lambda: not held_open(self.device), "the disk's driver to let go of " + self.device)
        run("losetup", "-d", self.device)
        self.device = image

    def unmount(self):
        """Unmounts the disk (lazily if it stays busy) and waits for its driver to end."""
        if not mounted(self.mount_point):
            return
        deadline = time.monotonic() + 3 * TIME_LIMIT
        while run("umount", self.mount_point)[0] != 0:
            if time.monotonic() > deadline:
                run("umount", "-l", self.mount_point)
                break
            time.sleep(0.05)
        poll(lambda: not held_open(self.device), "the disk's driver to end")

    def read_work_file(self, name):
        with open(os.path.join(self.work, name)) as f:
            return f.read()


class SavesOnTheDisk(MountedDisk):
    """The tests for one disk; each mounts a fresh one."""

    # The game on the disk.

    def add_large_position(self):
        """Position 4 of the sample: SAVE1's character in a player.dat of the
        largest size the program reads."""
        with open(os.path.join(self.sample, "SAVE1", "PLAYER.DAT"), "rb") as f:
            start = f.read()
        filler = bytes((i * 37 + 11) & 0xFF for i in range(LARGEST_PLAYER_FILE - len(start)))
        with open(os.path.join(self.sample, "SAVE4", "PLAYER.DAT"), "wb") as f:
            f.write(start + filler)
        with open(os.path.join(self.sample, "SAVE4", "DESC"), "wb") as f:
            f.write(b"Borvald after a long campaign")

    def add_position_in_mixed_case(self):
        """Position 4 of the sample in the names a Linux folder may give it:
        SAVE1's character as save4/Player.Dat, an older backup spelt
        PLAYER.OLD, and the new file of a killed save left behind."""
        folder = os.path.join(self.sample, "save4")
        shutil.rmtree(os.path.join(self.sample, "SAVE4"))
        os.mkdir(folder)
        shutil.copyfile(os.path.join(self.sample, "SAVE1", "PLAYER.DAT"), os.path.join(folder, "Player.Dat"))
        shutil.copyfile(os.path.join(self.sample, "SAVE2", "PLAYER.DAT"), os.path.join(folder, "PLAYER.OLD"))
        for name, text in (("desc", b"Borvald from a Linux folder"), ("TAMBERLX.TMP", b"left by a killed save")):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(text)

    def copy_game(self):
        """Copies the sample onto the disk as a player would: files only, no modes."""
        for folder, _, names in os.walk(self.sample):
            target = os.path.join(self.game, os.path.relpath(folder, self.sample))
            os.makedirs(target, exist_ok=True)
            for name in names:
                shutil.copyfile(os.path.join(folder, name), os.path.join(target, name))

    def game_file(self, *parts):
        with open(os.path.join(self.game, *parts), "rb") as f:
            return f.read()

    def assert_folder(self, position, names, folder=None):
        """The save folder holds exactly `names`: nothing left over, no two
        names that differ only in case."""
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, folder or "SAVE%d" % position))), names)

    def assert_saved_over(self, position, original):
        """The save is in place: player.dat has Strength 30, player.old is
        `original`, and nothing else is left in the folder."""
        folder = "SAVE%d" % position
        self.assertEqual(self.game_file(folder, "PLAYER.DAT"), encode(original, 0, 30))
        self.assertEqual(self.game_file(folder, "PLAYER.OLD"), original)
        self.assert_folder(position, ["DESC", "PLAYER.DAT", "PLAYER.OLD"])

    def fill_disk(self, room=ROOM_LEFT):
        """Fills the disk with a file until only `room` bytes are free. The
        drivers' own count of free room is not to be trusted (fusefat gives 0
        on FAT32), so the filler first grows until the disk refuses, to the
        last cluster, and is then written again `room` bytes shorter."""
        filler = os.path.join(self.mount_point, "FILLER")
        with open(filler, "wb", buffering=0) as f:
            for chunk in (65536, 4096, 512):
                try:
                    while f.write(b"\0" * chunk) == chunk:
                        pass
                except OSError:
                    pass
        capacity = os.path.getsize(filler)
        os.remove(filler)
        with open(filler, "wb") as f:
            f.write(b"\0" * (capacity - room))

    def assert_disk_checks_clean(self):
        for pane in self.panes:
            pane.close()
        self.unmount()
        status, report = run(*self.disk.check, self.device)
        self.assertEqual(status, 0, report)

    # The program.

    def start(self):
        """The program at its menu, in the game folder on the disk, traced."""
        self.trace = os.path.join(self.work, "trace%d" % len(self.panes))
        pane = Pane(self.game, runner="strace -f --seccomp-bpf -o %s -e trace=%s" % (self.trace, TRACED))
        self.panes.append(pane)
        self.addCleanup(pane.close)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        return pane

    def set_strength(self, pane, position, value, former=22):
        """Opens `position`, sets Strength from `former` to `value` and answers
        yes to saving."""
        pane.keys(str(position))
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("y")
        pane.wait_row(20, ATTRIBUTE_PROMPT)
        pane.keys("a")
        pane.wait_row(22, "Enter a new value for Strength [ %d ]:" % former)
        pane.keys(*str(value), "Enter")
        pane.wait_row(1, "A. Strength         %-19dM. Casting           11" % value)
        pane.keys("Escape")
        pane.wait_row(1, SAVE_QUESTION)
        pane.keys("y")

    def quit(self, pane):
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)

    def route(self, position):
        """The calls the traced program made on the files of `position`'s folder."""
        return save_calls(self.trace, "SAVE%d" % position)

    # What the disk refuses, seen by a tiny probe.

    def test_the_disk_refuses_what_the_save_works_around(self):
        probe = os.path.join(self.mount_point, "PROBE")
        os.mkdir(probe)
        one, two, three = (os.path.join(probe, name) for name in ("ONE.DAT", "TWO.DAT", "THREE.DAT"))
        with open(one, "wb") as f:
            f.write(b"1")
        self.assertEqual(outcome(lambda: os.link(one, two)), self.disk.link)
        self.assertEqual(rename_no_replace(one, three), "EINVAL")
        handle = os.open(one, os.O_RDWR)
        mode = os.fstat(handle).st_mode & 0o777
        wanted = 0o640 if mode != 0o640 else 0o600
        self.assertEqual(outcome(lambda: os.fchmod(handle, wanted)), self.disk.set_mode)
        self.assertEqual(os.fstat(handle).st_mode & 0o777, mode)
        os.close(handle)
        self.assertEqual(os.path.exists(os.path.join(probe, "one.dat")), self.disk.ignores_case)
        folder = os.open(probe, os.O_RDONLY | os.O_DIRECTORY)
        self.assertEqual(outcome(lambda: os.fsync(folder)), 0)
        os.close(folder)
        shutil.rmtree(probe)

    # The commands, with the history kept on the same disk.

    def tamberlyx(self, *arguments):
        environment = dict(os.environ, XDG_STATE_HOME=os.path.join(self.mount_point, "STATE"))
        result = subprocess.run([BINARY, "-C", self.game] + list(arguments), env=environment,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=6 * TIME_LIMIT)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_the_commands_save_restore_and_keep_their_history_on_the_disk(self):
        self.copy_game()
        original = self.game_file("SAVE1", "PLAYER.DAT")
        self.assertEqual(self.tamberlyx("set", "1", "Strength=30"), (0, "Strength 22 -> 30\n", ""))
        self.assert_saved_over(1, original)
        self.assertIn("1,A,Strength,30\r\n", self.tamberlyx("show", "1", "--csv")[1])
        self.assertEqual(self.tamberlyx("restore", "1"), (0, "Strength 30 -> 22\n", ""))
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), original)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.OLD"), encode(original, 0, 30))
        status, out, err = self.tamberlyx("history", "1")
        self.assertEqual((status, err), (0, ""))
        header, newest, oldest = out.splitlines()
        self.assertRegex(newest, r"^  [0-9]{8}T[0-9]{6}\.[0-9]{3}Z  311 bytes  Strength 30 \(now 22\)$")
        self.assertRegex(oldest, r"^  [0-9]{8}T[0-9]{6}\.[0-9]{3}Z  311 bytes  the same as now$")
        self.assertEqual(self.tamberlyx("set", "1", "A=40")[0], 0)
        self.assertEqual(self.tamberlyx("restore", "1", oldest.split()[0]), (0, "Strength 40 -> 22\n", ""))
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), original)
        self.assert_folder(1, ["DESC", "PLAYER.DAT", "PLAYER.OLD"])
        self.assert_disk_checks_clean()

    # Saves by the program.

    def test_a_first_and_a_second_save_keep_the_former_file_as_backup(self):
        self.copy_game()
        original = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.start()
        self.set_strength(pane, 1, 30)
        pane.wait_row(9, MENU_PROMPT)
        first = encode(original, 0, 30)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), first)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.OLD"), original)
        self.assert_folder(1, ["DESC", "PLAYER.DAT", "PLAYER.OLD"])

        self.set_strength(pane, 1, 41, former=30)
        pane.wait_row(9, MENU_PROMPT)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), encode(original, 0, 41))
        self.assertEqual(self.game_file("SAVE1", "PLAYER.OLD"), first)
        self.assert_folder(1, ["DESC", "PLAYER.DAT", "PLAYER.OLD"])
        self.quit(pane)
        self.assert_backup_route(self.route(1))
        self.assert_disk_checks_clean()

    def assert_backup_route(self, calls):
        """The changes of the last save with a former file: the new file; the
        exchange the disks here refuse; the former file's second name, else
        its copy, under a short-lived name; the new file renamed over
        PLAYER.DAT; then the former one renamed to PLAYER.OLD. Reads are left
        out, and every short-lived name is written TMP."""
        changes = []
        for call, names, result, flags in calls:
            if call == "openat" and flags != "O_CREAT":
                continue
            names = ["TMP" if re.match(r"^TLX[0-9A-Z]{5}\.TMP$", name) else name for name in names]
            changes.append((call, names, result, flags))
        made = [("openat", ["TMP"], 0, "O_CREAT"), ("fchmod", [], self.disk.set_mode, "")]
        exchange = [] if PORTABLE else [("renameat2", ["TMP", "PLAYER.DAT"], "EINVAL", "")]
        backup = [("linkat", ["PLAYER.DAT", "TMP"], self.disk.link, "")]
        if self.disk.link != 0:
            backup += made
        committed = [("rename", ["TMP", "PLAYER.DAT"], 0, ""), ("rename", ["TMP", "PLAYER.OLD"], 0, "")]
        # Where another spelling of the folder is another inode, the lock file is taken as well.
        other = os.path.join(self.game, "save1")
        if os.path.exists(other) and os.stat(os.path.join(self.game, "SAVE1")).st_ino != os.stat(other).st_ino:
            committed.append(("unlink", ["TAMBERLX.LCK"], 0, ""))
        expected = made + exchange + backup + committed
        self.assertEqual(changes[-len(expected):], expected)

    def assert_nothing_saved(self, pane, position, original, cause):
        """The save of `position` failed with `cause` before it changed anything; its message is dismissed."""
        pane.wait_row(2, FAILURE)
        self.assertEqual(pane.row(3), "PLAYER.DAT is as it was; nothing was saved.")
        self.assertEqual(pane.row(4), cause)
        self.assertEqual(self.game_file("SAVE%d" % position, "PLAYER.DAT"), original)
        self.assert_folder(position, ["DESC", "PLAYER.DAT"])
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)

    def save_again_with_room(self, pane, position):
        """Frees the disk's room and saves `position` again, back at the menu."""
        os.remove(os.path.join(self.mount_point, "FILLER"))
        self.set_strength(pane, position, 30)
        pane.wait_row(9, MENU_PROMPT)

    def test_a_save_that_fills_the_disk_fails_and_a_retry_with_room_succeeds(self):
        self.add_large_position()
        self.copy_game()
        original = self.game_file("SAVE4", "PLAYER.DAT")
        self.fill_disk()
        pane = self.start()
        self.set_strength(pane, 4, 30)
        pane.wait_row(2, FAILURE)
        self.assertEqual(pane.row(1), SAVE_QUESTION)
        self.assertEqual(pane.row(5), "Press a Key to Continue...")
        self.assertEqual(pane.show("#{window_bell_flag}"), "1")
        self.assert_nothing_saved(pane, 4, original, "Cause: writing the new file: %s." % self.disk.full)
        self.save_again_with_room(pane, 4)
        self.assert_saved_over(4, original)
        self.quit(pane)
        self.assert_disk_checks_clean()

    def test_a_disk_with_room_for_the_new_file_only(self):
        # Where the backup is a copy, there is no room for it: the save fails
        # before anything is changed. Where the backup is a second name, the
        # save needs no more room and succeeds.
        self.add_large_position()
        self.copy_game()
        original = self.game_file("SAVE4", "PLAYER.DAT")
        self.fill_disk(CLUSTERS_OF_LARGE_FILE + ROOM_LEFT)
        pane = self.start()
        self.set_strength(pane, 4, 30)
        if self.disk.link != 0:
            self.assert_nothing_saved(pane, 4, original, "Cause: copying PLAYER.DAT for PLAYER.OLD: %s." % self.disk.full)
            self.save_again_with_room(pane, 4)
        pane.wait_row(9, MENU_PROMPT)
        self.assert_saved_over(4, original)
        self.quit(pane)
        self.assert_disk_checks_clean()

    def test_new_names_take_the_spelling_of_the_former_file(self):
        self.add_position_in_mixed_case()
        self.copy_game()
        original = self.game_file("save4", "Player.Dat")
        pane = self.start()
        self.assertEqual(pane.row(7), " 4 - Borvald from a Linux folder")
        self.set_strength(pane, 4, 30)
        pane.wait_row(9, MENU_PROMPT)
        self.assert_folder(4, ["Player.Dat", "Player.Old", "desc"], folder="save4")
        self.assertEqual(self.game_file("save4", "Player.Dat"), encode(original, 0, 30))
        self.assertEqual(self.game_file("save4", "Player.Old"), original)
        self.quit(pane)
        self.assert_disk_checks_clean()

    def test_a_player_file_gone_while_editing_is_a_change(self):
        # The file that was loaded is gone: nothing is written, and the notice
        # says what to do.
        self.copy_game()
        pane = self.start()
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        os.remove(os.path.join(self.game, "SAVE1", "PLAYER.DAT"))
        pane.keys("y", "a", "3", "0", "Enter", "Escape")
        pane.wait_row(1, SAVE_QUESTION)
        pane.keys("y")
        pane.wait_row(2, "PLAYER.DAT has changed since it was loaded.  Nothing was saved.")
        self.assertEqual(pane.row(3), "Quit the game (and DOSBox), then open the position again.")
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        self.assert_folder(1, ["DESC"])
        self.quit(pane)
        self.assert_disk_checks_clean()


class FatTest(SavesOnTheDisk, unittest.TestCase):
    disk = FAT


class ExfatTest(SavesOnTheDisk, unittest.TestCase):
    disk = EXFAT


class NtfsTest(SavesOnTheDisk, unittest.TestCase):
    disk = NTFS


if __name__ == "__main__":
    unittest.main()
