"""Drives the built tamberlyx binary in a real terminal: a tmux pane."""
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
TIME_LIMIT = 10.0
_sockets = itertools.count()

ATTRIBUTE_OFFSET = 31


def decode(image, index, key):
    """The value of attribute `index` in a player.dat image under `key`."""
    offset = ATTRIBUTE_OFFSET + index
    return image[offset] ^ ((key + 3 * offset) & 0xFF)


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
        r = self.records
        # The wrapper outlives Ctrl+C and Ctrl+Z, which reach the whole
        # process group, as an interactive shell would; the program gets
        # them at their default.
        script = (
            "trap : INT TSTP; stty -g > %s/before; (%s exec %s %s); echo $? > %s/status; stty -g > %s/after; "
            "exec sleep 300" % (r, prelude, runner, binary or BINARY, r, r)
        )
        self.tmux("-f", config, "new-session", "-d", "-x", str(width), "-y", str(height),
                  "-c", folder, "sh", "-c", script)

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
        for _ in range(200):
            out = subprocess.run(["pgrep", "-P", shell, "-x", "tamberlyx"],
                                 stdout=subprocess.PIPE, text=True).stdout.split()
            if out:
                return int(out[0])
            time.sleep(0.02)
        raise AssertionError("the program did not start")

    def wait_for(self, condition, what):
        """Polls until condition() holds; fails after the time limit."""
        deadline = time.monotonic() + TIME_LIMIT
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

    def exit_status(self):
        self.wait_for(lambda: self.record("status") and self.record("after"), "the program to end")
        return int(self.record("status"))

    def modes_restored(self):
        return self.record("before") == self.record("after")


class EditorTestCase(unittest.TestCase):
    """A fresh sample game folder for every test, and panes closed afterwards."""

    def setUp(self):
        if not BINARY or not SAMPLE:
            self.fail("TAMBERLYX_BIN and TAMBERLYX_SAMPLE must name the built programs")
        self.game = tempfile.mkdtemp(prefix="tamberlyx-game-")
        subprocess.run([SAMPLE, self.game], check=True)
        self.panes = []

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

    def game_file(self, *parts):
        with open(os.path.join(self.game, *parts), "rb") as f:
            return f.read()


MENU_PROMPT = "Choose position to edit [1..4] or [Q] to quit:"
ATTRIBUTE_PROMPT = "Please choose an attribute [A..W] or [ESC] to quit:"
SAVE_QUESTION = "Do you wish to save your new attribute settings [Y/N]?"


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
