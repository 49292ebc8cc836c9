"""Drives the built tamberlyx binary in a real terminal: a tmux pane."""
import atexit
import itertools
import os
import shutil
import subprocess
import tempfile
import time
import unittest

BINARY = os.environ.get("TAMBERLYX_BIN", "")
SAMPLE = os.environ.get("TAMBERLYX_SAMPLE", "")
# A build that takes the POSIX way for every call only some systems have:
# no renameat2, so no exchange and no no-replace rename.
PORTABLE = os.environ.get("TAMBERLYX_PORTABLE", "0") == "1"
# Every wait of the end-to-end tests is a multiple of TIME_LIMIT: ten seconds
# on a fast machine at rest, times TAMBERLYX_TIME_SCALE. ctest passes the
# scale the build worked out for this machine (cmake/TestTimes.cmake); run by
# hand on a slow or busy machine, set it.
TIME_SCALE = float(os.environ.get("TAMBERLYX_TIME_SCALE", "1"))
TIME_LIMIT = 10.0 * TIME_SCALE
# How long a pane outlives the program in it, for the test to read it.
PANE_SECONDS = int(30 * TIME_LIMIT)
_sockets = itertools.count()

ATTRIBUTE_OFFSET = 31

# Another user, for what root's rights would hide (a folder it may not read
# or write); the program it runs comes from program_for_another_user().
NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
# The program alone in a namespace of processes, with a /proc of its own: its
# look for the running game reads only its own processes, and strace follows
# a few calls, not thousands. unshare would first make every mount private,
# which a chroot refuses (its root is no mount point); the mounts are left as
# they are, as --mount-proc makes /proc private before it mounts its own.
ALONE = ("unshare", "--pid", "--fork", "--mount-proc", "--propagation", "unchanged")

# Every save keeps the file it replaces in the user's state folder: the
# programs under test keep theirs in a folder of the test run's own.
_state = tempfile.mkdtemp(prefix="tamberlyx-state-")
atexit.register(shutil.rmtree, _state, True)
os.environ["XDG_STATE_HOME"] = _state


def decode(image, index, key):
    """The value of attribute `index` in a player.dat image under `key`."""
    offset = ATTRIBUTE_OFFSET + index
    return image[offset] ^ ((key + 3 * offset) & 0xFF)


def program_for_another_user(test, program=None):
    """A copy of `program` (the built program) in a folder of `test`'s own
    that any user can reach: a build under root's home, 0700 on Debian, is
    out of another user's reach."""
    folder = tempfile.mkdtemp(prefix="tamberlyx-bin-")
    test.addCleanup(shutil.rmtree, folder, True)
    os.chmod(folder, 0o755)
    return shutil.copy(program or BINARY, folder)


class Pane:
    """One tmux server with one pane running the editor through a small shell
    wrapper that records the terminal modes before and after, and the exit
    status. `prelude` runs in the program's own subshell (a ulimit, say);
    `runner` goes in front of the program (setpriv, say)."""

    def __init__(self, folder, width=80, height=25, prelude="", runner="", binary=None):
        self.folder = folder
        self.records = tempfile.mkdtemp(prefix="tamberlyx-pane-")
        self.socket = "tamberlyx-e2e-%d-%d" % (os.getpid(), next(_sockets))
        config = os.path.join(self.records, "tmux.conf")
        with open(config, "w") as out:
            out.write("set -g remain-on-exit on\nset -g escape-time 0\nset -g status off\n")
        self.tmux("-f", config, "new-session", "-d", "-x", str(width), "-y", str(height),
                  "-c", folder, "sh", "-c", self.wrapper(prelude, runner, binary or BINARY))

    def wrapper(self, prelude, runner, program):
        """The shell text that runs `program` and records the modes and the status."""
        r = self.records
        # The wrapper outlives Ctrl+C and Ctrl+Z, which reach the whole
        # process group, as an interactive shell would; the program gets
        # them at their default.
        return ("trap : INT TSTP; stty -g > %s/before; (%s exec %s %s); echo $? > %s/status; stty -g > %s/after; "
                "exec sleep %d" % (r, prelude, runner, program, r, r, PANE_SECONDS))

    def tmux(self, *args, check=True):
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("TMUX", None)
        result = subprocess.run(["tmux", "-u", "-L", self.socket] + list(args), env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), result.stderr))
        return result.stdout

    def close(self):
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.records, ignore_errors=True)

    def keys(self, *names):
        self.tmux("send-keys", *names)

    def rows(self):
        return self.tmux("capture-pane", "-p").split("\n")[:-1]

    def row(self, number):
        rows = self.rows()
        return rows[number - 1].rstrip() if number <= len(rows) else ""

    def text(self):
        return "\n".join(line.rstrip() for line in self.rows())

    def show(self, fmt):
        return self.tmux("display", "-p", fmt).strip()

    def cursor(self):
        x, y, flag = self.show("#{cursor_x},#{cursor_y},#{cursor_flag}").split(",")
        return int(y) + 1, int(x) + 1, flag == "1"

    def program_pid(self):
        shell = self.show("#{pane_pid}")
        found = []

        def children(parent, *only):
            return subprocess.run(["pgrep", "-P", parent] + list(only), stdout=subprocess.PIPE,
                                  text=True).stdout.split()

        # The program, or the program a runner (unshare, say) started.
        def started():
            found[:] = children(shell, "-x", "tamberlyx") or [
                program for runner in children(shell) for program in children(runner, "-x", "tamberlyx")]
            return found

        self.wait_for(started, "the program to start")
        return int(found[0])

    def wait_for(self, condition, what, limit=TIME_LIMIT):
        """Polls until condition() holds; fails after `limit` seconds."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.02)
        raise AssertionError("timed out waiting for %s; the screen shows:\n%s" % (what, self.text()))

    def wait_row(self, number, text):
        self.wait_for(lambda: self.row(number) == text, "row %d to read %r" % (number, text))

    def wait_text(self, text):
        self.wait_for(lambda: text in self.text(), repr(text))

    def record(self, name):
        """What the wrapper wrote to `name`, or "" while it has written nothing."""
        try:
            with open(os.path.join(self.records, name)) as f:
                return f.read().strip()
        except FileNotFoundError:
            return ""

    def exit_status(self, limit=TIME_LIMIT):
        """The program's exit status, once it has ended within `limit` seconds."""
        self.wait_for(lambda: self.record("status") and self.record("after"), "the program to end", limit)
        return int(self.record("status"))

    def modes_restored(self):
        return self.record("before") == self.record("after")


class EditorTestCase(unittest.TestCase):
    """A fresh sample game folder for every test, and panes closed afterwards."""

    def setUp(self):
        self.check_programs()
        self.game = tempfile.mkdtemp(prefix="tamberlyx-game-")
        subprocess.run([SAMPLE, self.game], check=True, timeout=TIME_LIMIT)
        self.panes = []
        self.state = tempfile.mkdtemp(prefix="tamberlyx-state-")
        self.addCleanup(shutil.rmtree, self.state, True)
        self.use_state_folder(self.state)

    def check_programs(self):
        if not BINARY or not SAMPLE:
            self.fail("TAMBERLYX_BIN and TAMBERLYX_SAMPLE must name the built programs")

    def use_state_folder(self, folder):
        """Makes `folder` the user's state folder of the programs this test starts."""
        os.environ["XDG_STATE_HOME"] = folder

    def tearDown(self):
        for pane in self.panes:
            pane.close()
        shutil.rmtree(self.game, ignore_errors=True)

    def start(self, **options):
        pane = Pane(self.game, **options)
        self.panes.append(pane)
        return pane

    def start_at_menu(self, **options):
        pane = self.start(**options)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("Space")
        pane.wait_row(9, "Choose position to edit [1..4] or [Q] to quit:")
        return pane

    def assert_menu_unmoved(self, pane, menu):
        """At the menu `menu` after keys that must do nothing: position 4 answers
        only if none of them acted, and the menu above is as it was."""
        pane.keys("4")
        pane.wait_row(11, "Save Position 4 is not in use.")
        self.assertEqual(pane.rows()[:8], menu[:8])
        self.assertEqual(pane.row(9), MENU_PROMPT + " 4")
        pane.keys("x")
        pane.wait_row(11, "")

    def game_file(self, *parts):
        with open(os.path.join(self.game, *parts), "rb") as f:
            return f.read()

    def write_game_file(self, path, data):
        """Writes `data` to the game folder's file `path` ("SAVE1/PLAYER.DAT"), as the game does."""
        with open(os.path.join(self.game, *path.split("/")), "wb") as f:
            f.write(data)


def newest_save_time(folder):
    """The local time of the newest player.dat in the save folders of
    `folder`, as the choice screen shows it, or None."""
    times = []
    for save in os.listdir(folder):
        if save.lower() not in ("save1", "save2", "save3", "save4"):
            continue
        for name in os.listdir(os.path.join(folder, save)):
            if name.lower() == "player.dat":
                times.append(os.stat(os.path.join(folder, save, name)).st_mtime)
    return time.strftime("%Y-%m-%d %H:%M", time.localtime(int(max(times)))) if times else None


def choice_row_shows(row, number, folder, last_used=False, host_folder=None):
    """True when `row` of the choice screen is number `number` for `folder`:
    its name (its end, when shortened), "(last used)" after the last one
    used, and the time of its newest save (read in `host_folder`, the folder
    as this system names it, where given)."""
    start = " %d - " % number
    name_shown = folder in row or (row[len(start):].startswith("...") and folder[-12:] in row)
    when = newest_save_time(host_folder) if host_folder else None
    return (row.startswith(start) and name_shown and ("(last used)" in row) == last_used
            and (when is None or when in row))


MENU_PROMPT = "Choose position to edit [1..4] or [Q] to quit:"
ATTRIBUTE_PROMPT = "Please choose an attribute [A..W] or [ESC] to quit:"
SAVE_QUESTION = "Do you wish to save your new attribute settings [Y/N]?"
FAILURE = "An error occurred during the save.  Files may have been corrupted."


def reach_save_question(pane, position="1", value="30"):
    """From the menu: opens `position`, takes the values as decoded, sets
    Strength to `value` and leaves the editor, so the save question shows."""
    pane.keys(position)
    pane.wait_row(21, "Please type [Y]es or [N]o:")
    pane.keys("y")
    pane.wait_row(20, ATTRIBUTE_PROMPT)
    pane.keys("a", *value, "Enter")
    pane.wait_text("A. Strength         %s " % value)
    pane.keys("Escape")
    pane.wait_row(1, SAVE_QUESTION)
