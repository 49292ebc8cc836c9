"""Real faults during a save: the process killed at each system call of the
save, a full disk and a file-size limit, each followed by a save with room."""
import collections
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import ALONE, ATTRIBUTE_OFFSET, FAILURE, MENU_PROMPT, PORTABLE, TIME_LIMIT, EditorTestCase, reach_save_question

AS_IT_WAS = "PLAYER.DAT is as it was; nothing was saved."
SHORT_LIVED = re.compile(r"^TLX[0-9A-Z]{5}\.TMP$")


def with_strength(image, value):
    """`image` with Strength set to `value`, under the key byte of position 1."""
    changed = bytearray(image)
    changed[ATTRIBUTE_OFFSET] = value ^ ((image[0] + 3 * ATTRIBUTE_OFFSET) & 0xFF)
    return bytes(changed)


_proc_handles = set()


def looking_at_processes(line):
    """The call of a trace line and whether it only looks at /proc (the look
    for the running game, which changes nothing on any disk): (call, bool)."""
    call, arguments = re.match(r"\d+\s+(\w+)\((.*)", line).groups()
    result = re.search(r"\)\s+=\s+(-?\d+)", arguments)
    first = arguments.split(",")[0].split(")")[0].strip()
    looks = '"/proc/' in arguments or (first.isdigit() and int(first) in _proc_handles)
    if call == "openat" and '"/proc/' in arguments and result and int(result.group(1)) >= 0:
        _proc_handles.add(int(result.group(1)))
    elif call == "close" and first.isdigit():
        _proc_handles.discard(int(first))
    return call, looks


def need_root_tool(test, tool):
    if os.geteuid() != 0:
        test.skipTest("needs root to %s" % tool)
    if shutil.which(tool) is None:
        test.skipTest("%s is not installed" % tool)


class SaveFaultTest(EditorTestCase):
    def strace(self, pane, trace_file, *options):
        """strace attached to the program: every call on files and descriptors
        (the save's short-lived file has a name of its own each time)."""
        tracer = subprocess.Popen(
            ["strace", "-f", "-qq", "-p", str(pane.program_pid()), "-e", "trace=%file,%desc",
             "-o", trace_file] + list(options),
            cwd=self.game, stderr=subprocess.DEVNULL)
        pid = pane.program_pid()
        pane.wait_for(lambda: self.traced(pid), "strace to attach")
        return tracer

    @staticmethod
    def traced(pid):
        with open("/proc/%d/status" % pid) as status:
            return re.search(r"^TracerPid:\s+[1-9]", status.read(), re.M) is not None

    def kept_copies(self):
        """The bytes of every file of the history."""
        kept = []
        for folder, _, names in os.walk(self.state):
            for name in names:
                if name.endswith(".dat"):
                    with open(os.path.join(folder, name), "rb") as f:
                        kept.append(f.read())
        return kept

    def player_files(self):
        folder = os.path.join(self.game, "SAVE1")
        found = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                found[name] = f.read()
        return found

    def record_save_calls(self):
        """Every traced system call of one save, in order."""
        pane = self.start_at_menu(runner=" ".join(ALONE))
        reach_save_question(pane)
        trace_file = os.path.join(self.game, "..", os.path.basename(self.game) + ".trace")
        tracer = self.strace(pane, trace_file)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        tracer.terminate()
        tracer.wait(TIME_LIMIT)
        with open(trace_file) as f:
            calls = [looking_at_processes(line) for line in f if re.match(r"\d+\s+\w+\(", line)]
        os.remove(trace_file)
        pane.close()
        self.panes.remove(pane)
        return calls

    def test_a_kill_at_every_system_call_of_a_save_leaves_player_file_whole(self):
        need_root_tool(self, "strace")
        former = self.game_file("SAVE1", "PLAYER.DAT")
        image = with_strength(former, 30)
        calls = self.record_save_calls()
        # The save's own calls, and then the history's, which keeps the former
        # file: to the last folder's sync and the calls right after it; the
        # screen is drawn after them.
        names = [call for call, _ in calls]
        self.assertIn("rename" if PORTABLE else "renameat2", names)
        last_sync = len(names) - 1 - names[::-1].index("fsync")
        calls = calls[:last_sync + 3]
        self.assertEqual(self.player_files()["PLAYER.DAT"], image)
        seen = collections.Counter()
        kills = []
        # A kill at each call but those that only look at the processes in /proc.
        for call, looks in calls:
            seen[call] += 1
            if not looks:
                kills.append((call, seen[call]))
        for call, number in kills:
            with self.subTest(call=call, number=number):
                shutil.rmtree(self.game)
                subprocess.run([os.environ["TAMBERLYX_SAMPLE"], self.game], check=True)
                # A fresh history too, so that each save makes the same calls.
                shutil.rmtree(self.state)
                os.mkdir(self.state)
                pane = self.start_at_menu(runner=" ".join(ALONE))
                reach_save_question(pane)
                tracer = self.strace(pane, os.devnull, "-e",
                                     "inject=%s:signal=SIGKILL:when=%d" % (call, number))
                pane.keys("y")
                # Left alone the program would go back to the menu and wait there: it
                # ends only killed (137; unshare, its runner, answers 1 for that).
                self.assertIn(pane.exit_status(), (137, 1))
                tracer.wait(TIME_LIMIT)
                left = self.player_files()
                self.assertIn(left.get("PLAYER.DAT"), (former, image))
                leftovers = [name for name in left if SHORT_LIVED.match(name)]
                self.assertLessEqual(set(left) - set(leftovers), {"DESC", "PLAYER.DAT", "PLAYER.OLD"})
                if "PLAYER.OLD" in left:
                    self.assertEqual(left["PLAYER.OLD"], former)
                # The character of before is never in no file: the history kept it before the save changed anything.
                if left.get("PLAYER.DAT") != former:
                    self.assertIn(former, [left.get("PLAYER.OLD")] + self.kept_copies())
                if leftovers:
                    # The next save clears what the killed one left.
                    again = self.start_at_menu()
                    reach_save_question(again, value="31")
                    again.keys("y")
                    again.wait_row(9, MENU_PROMPT)
                    self.assertEqual(sorted(self.player_files()), ["DESC", "PLAYER.DAT", "PLAYER.OLD"])
                    self.assertEqual(self.player_files()["PLAYER.DAT"], with_strength(left["PLAYER.DAT"], 31))
        print("\n%d kills, at %s" % (len(kills), dict(collections.Counter(call for call, _ in kills))))

    def test_faults_the_system_gives_are_each_handled(self):
        # (what, the call, strace's injection, the names it is limited to, the
        # lines the save shows: none when it must succeed).
        rows = [
            ("EINTR in every other read", "read", "error=EINTR:when=1+2", ["SAVE1/PLAYER.DAT"], None),
            ("a folder that cannot be synced", "fsync", "error=EINVAL", ["SAVE1"], None),
            ("a folder sync that fails", "fsync", "error=EIO", ["SAVE1"],
             ["PLAYER.DAT is the new file, but the disk did not confirm it.",
              "Cause: forcing the folder to the disk: Input/output error."]),
            ("no links: EOPNOTSUPP", "linkat", "error=EOPNOTSUPP", ["SAVE1/PLAYER.DAT"], None),
            ("no links: ENOSYS", "linkat", "error=ENOSYS", ["SAVE1/PLAYER.DAT"], None),
            ("no links: EMLINK", "linkat", "error=EMLINK", ["SAVE1/PLAYER.DAT"], None),
            ("no links: EXDEV", "linkat", "error=EXDEV", ["SAVE1/PLAYER.DAT"], None),
            ("no locks", "flock", "error=ENOLCK", ["SAVE1"], None),
            ("no exchange", "renameat2", "error=EINVAL", ["SAVE1/PLAYER.DAT"], None),
        ]
        need_root_tool(self, "strace")
        for what, call, injection, names, lines in rows:
            with self.subTest(what):
                shutil.rmtree(self.game)
                subprocess.run([os.environ["TAMBERLYX_SAMPLE"], self.game], check=True)
                former = self.game_file("SAVE1", "PLAYER.DAT")
                paths = []
                for name in names:
                    paths += ["-P", name, "-P", os.path.join(self.game, name)]
                runner = " ".join(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
                                   "-e", "inject=%s:%s" % (call, injection)] + paths)
                pane = self.start_at_menu(runner=runner)
                reach_save_question(pane)
                pane.keys("y")
                if lines is None:
                    pane.wait_row(9, MENU_PROMPT)
                else:
                    pane.wait_row(2, FAILURE)
                    self.assertEqual([pane.row(3), pane.row(4)], lines)
                    pane.keys("x")
                    pane.wait_row(9, MENU_PROMPT)
                self.assertEqual(self.player_files(), {"DESC": self.game_file("SAVE1", "DESC"),
                                                       "PLAYER.DAT": with_strength(former, 30),
                                                       "PLAYER.OLD": former})
                pane.keys("q")
                self.assertEqual(pane.exit_status(), 0)

    def test_a_save_as_root_keeps_the_owner_of_the_files(self):
        # As when a player runs the program with sudo in their own game folder.
        if os.geteuid() != 0:
            self.skipTest("needs root")
        folder = os.path.join(self.game, "SAVE1")
        for name in os.listdir(folder):
            os.chown(os.path.join(folder, name), 65534, 65533)
        for links in (True, False):
            with self.subTest(player_old="a second name" if links else "a copy"):
                pane = self.start_at_menu(runner="" if links else
                                          "strace -f -o /dev/null -e trace=linkat -e inject=linkat:error=EXDEV")
                reach_save_question(pane, value="3%d" % links)
                pane.keys("y")
                pane.wait_row(9, MENU_PROMPT)
                for name in ("PLAYER.DAT", "PLAYER.OLD"):
                    status = os.stat(os.path.join(folder, name))
                    self.assertEqual((name, status.st_uid, status.st_gid), (name, 65534, 65533))
                pane.keys("q")
                self.assertEqual(pane.exit_status(), 0)

    def lay_out_large_position(self):
        """Position 1 with a player.dat of 32,767 bytes: the largest the program reads."""
        large = bytearray(self.game_file("SAVE1", "PLAYER.DAT"))
        large += bytes((i * 7) & 0xFF for i in range(32767 - len(large)))
        with open(os.path.join(self.game, "SAVE1", "PLAYER.DAT"), "wb") as f:
            f.write(large)
        return bytes(large)

    def expect_failure_then_retry(self, pane, former, make_room):
        pane.keys("y")
        pane.wait_row(2, FAILURE)
        self.assertEqual(pane.row(3), AS_IT_WAS)
        self.assertRegex(pane.row(4), r"^Cause: writing the new file: (No space left on device|File too large)\.$")
        self.assertEqual(pane.row(5), "Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT"])
        make_room()
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), with_strength(former, 30))
        self.assertEqual(self.game_file("SAVE1", "PLAYER.OLD"), former)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT", "PLAYER.OLD"])

    def test_a_full_disk_fails_the_save_and_a_retry_with_room_succeeds(self):
        need_root_tool(self, "mount")
        disk = tempfile.mkdtemp(prefix="tamberlyx-tmpfs-")
        self.addCleanup(os.rmdir, disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128k", "tmpfs", disk],
                                 stderr=subprocess.PIPE, text=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: %s" % mounted.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", disk])
        shutil.rmtree(self.game)
        self.game = os.path.join(disk, "game")
        subprocess.run([os.environ["TAMBERLYX_SAMPLE"], self.game], check=True)
        for position in ("SAVE2", "SAVE3", "SAVE4"):
            shutil.rmtree(os.path.join(self.game, position))
        former = self.lay_out_large_position()
        # Fill the disk, then free 8 KiB: the new file gets that far and no further.
        filler = os.path.join(disk, "filler")
        try:
            with open(filler, "wb") as f:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
        except OSError:
            pass
        os.truncate(filler, max(0, os.path.getsize(filler) - 8192))
        pane = self.start_at_menu()
        reach_save_question(pane)
        self.expect_failure_then_retry(pane, former, lambda: os.remove(filler))

    def test_a_file_size_limit_fails_the_save_and_a_retry_without_it_succeeds(self):
        if shutil.which("prlimit") is None:
            self.skipTest("prlimit is not installed")
        former = self.lay_out_large_position()
        pane = self.start_at_menu(prelude="ulimit -S -f 16;")
        reach_save_question(pane)
        pid = pane.program_pid()
        self.expect_failure_then_retry(
            pane, former,
            lambda: subprocess.run(["prlimit", "--pid", str(pid), "--fsize=unlimited"], check=True))


if __name__ == "__main__":
    unittest.main()
