"""Drives the cross-built tamberlyx.exe under wine in a tmux pane, as harness.py
drives the native binary: wine runs a console program on the pane itself."""
import os
import shlex
import shutil
import subprocess
import tempfile

from harness import PANE_SECONDS, SAMPLE, TIME_LIMIT, EditorTestCase, Pane

EXE = os.environ.get("TAMBERLYX_EXE", "")
# Starts a Windows program with the variables it is given: wine takes the
# user's folders from its registry, over the Unix environment, for the first
# Windows process only.
WITH_ENVIRONMENT = os.environ.get("TAMBERLYX_WITH_ENVIRONMENT", "")


def windows_path(path):
    """`path` as Windows programs under wine name it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_command(program, arguments=()):
    """The command that runs `program` under wine with the test's own state
    folder (LOCALAPPDATA, which the harness sets in the environment)."""
    command = ["wine"]
    if "LOCALAPPDATA" in os.environ:
        command += [WITH_ENVIRONMENT, "LOCALAPPDATA=" + os.environ["LOCALAPPDATA"], "--"]
    return command + [program] + list(arguments)


class WinePane(Pane):
    """A pane running the program under wine. Ctrl+C in the pane reaches the
    whole foreground process group as SIGINT, which wine turns into the
    console's Ctrl+C event; the wrapper shell ignores it so that it lives on
    to record the exit status."""

    def __init__(self, folder, arguments="", program=None, runner=""):
        command = " ".join(shlex.quote(word) for word in wine_command(program or EXE))
        super().__init__(folder, runner=runner, binary="%s %s" % (command, arguments))

    def wrapper(self, prelude, runner, program):
        r = self.records
        return ("trap '' INT; stty -g > %s/before; (trap - INT; %s exec %s %s); echo $? > %s/status; "
                "stty -g > %s/after; exec sleep %d" % (r, prelude, runner, program, r, r, PANE_SECONDS))


def run_wine(*arguments, stdin=subprocess.DEVNULL, cwd=None):
    """Runs the program under wine without a console; its status and output."""
    return subprocess.run(wine_command(EXE, arguments), stdin=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, cwd=cwd, timeout=6 * TIME_LIMIT)


class WineTestCase(EditorTestCase):
    """A fresh sample game folder and state folder for every test, the
    program run under wine."""

    def check_programs(self):
        if not EXE or not SAMPLE or not WITH_ENVIRONMENT:
            self.fail("TAMBERLYX_EXE, TAMBERLYX_SAMPLE and TAMBERLYX_WITH_ENVIRONMENT must name the built programs")
        if not os.environ.get("WINEPREFIX"):
            self.fail("WINEPREFIX must name the build tree's wine prefix")

    def use_state_folder(self, folder):
        os.environ["LOCALAPPDATA"] = windows_path(folder)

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
