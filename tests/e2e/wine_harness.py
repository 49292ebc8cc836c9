"""Drives the cross-built tamberlyx.exe under wine in a tmux pane, as harness.py
drives the native binary: wine runs a console program on the pane itself."""
import os
import shutil
import subprocess
import tempfile

from harness import SAMPLE, EditorTestCase, Pane, _sockets

EXE = os.environ.get("TAMBERLYX_EXE", "")


class WinePane(Pane):
    """A pane running the program under wine. Ctrl+C in the pane reaches the
    whole foreground process group as SIGINT, which wine turns into the
    console's Ctrl+C event; the wrapper shell ignores it so that it lives on
    to record the exit status."""

    def __init__(self, folder, arguments="", program=None, runner=""):
        self.folder = folder
        self.records = tempfile.mkdtemp(prefix="tamberlyx-pane-")
        self.socket = "tamberlyx-wine-%d-%d" % (os.getpid(), next(_sockets))
        config = os.path.join(self.records, "tmux.conf")
        with open(config, "w") as out:
            out.write("set -g remain-on-exit on\nset -g escape-time 0\nset -g status off\n")
        r = self.records
        script = (
            "trap '' INT; stty -g > %s/before; (trap - INT; exec %s wine %s %s); echo $? > %s/status; "
            "stty -g > %s/after; exec sleep 300" % (r, runner, program or EXE, arguments, r, r)
        )
        self.tmux("-f", config, "new-session", "-d", "-x", "80", "-y", "25", "-c", folder, "sh", "-c", script)


def run_wine(*arguments, stdin=subprocess.DEVNULL, cwd=None):
    """Runs the program under wine without a console; its status and output."""
    return subprocess.run(["wine", EXE] + list(arguments), stdin=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, cwd=cwd, timeout=60)


class WineTestCase(EditorTestCase):
    """A fresh sample game folder for every test, the program run under wine."""

    def setUp(self):
        if not EXE or not SAMPLE:
            self.fail("TAMBERLYX_EXE and TAMBERLYX_SAMPLE must name the built programs")
        if not os.environ.get("WINEPREFIX"):
            self.fail("WINEPREFIX must name the build tree's wine prefix")
        self.game = tempfile.mkdtemp(prefix="tamberlyx-game-")
        subprocess.run([SAMPLE, self.game], check=True)
        self.panes = []

    def start(self, arguments="", folder=None, program=None, runner=""):
        pane = WinePane(folder or self.game, arguments, program, runner)
        self.panes.append(pane)
        return pane

    def folder(self, name):
        """A fresh folder under a temporary one, removed after the test."""
        parent = tempfile.mkdtemp(prefix="tamberlyx-wine-")
        self.addCleanup(shutil.rmtree, parent, True)
        path = os.path.join(parent, name)
        os.makedirs(path)
        return path
