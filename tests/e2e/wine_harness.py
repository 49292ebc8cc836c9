"""Drives the cross-built tamberlyx.exe under wine in a tmux pane, as harness.py
drives the native binary: wine runs a console program on the pane itself."""
import atexit
import os
import shlex
import shutil
import subprocess
import tempfile
import time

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

    def __init__(self, folder, arguments="", program=None, runner="", width=80):
        command = " ".join(shlex.quote(word) for word in wine_command(program or EXE))
        super().__init__(folder, width=width, runner=runner, binary="%s %s" % (command, arguments))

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

    def start(self, arguments="", folder=None, program=None, runner="", width=80):
        pane = WinePane(folder or self.game, arguments, program, runner, width)
        self.panes.append(pane)
        return pane

    def folder(self, name):
        """A fresh folder under a temporary one, removed after the test."""
        parent = tempfile.mkdtemp(prefix="tamberlyx-wine-")
        self.addCleanup(shutil.rmtree, parent, True)
        path = os.path.join(parent, name)
        os.makedirs(path)
        return path


# What a console or a window of the program shows, read by a Windows program
# of the tests' own (tests/platform/windows/ShownText.cpp).
SHOWN_TEXT = os.environ.get("TAMBERLYX_SHOWN_TEXT", "")
# The wine prefix that the desktops' own prefixes are copied from, made once
# per test run.
_template_prefix = []


def _desktop_environment(prefix, display=None):
    env = {name: value for name, value in os.environ.items()
           if name not in ("WINEPREFIX", "DISPLAY", "LOCALAPPDATA")}
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    if display is not None:
        env["DISPLAY"] = display
    return env


def template_prefix():
    """A wine prefix made for the desktops of this test run, and its server ended."""
    if not _template_prefix:
        prefix = tempfile.mkdtemp(prefix="tamberlyx-desktop-template-")
        atexit.register(shutil.rmtree, prefix, True)
        env = _desktop_environment(prefix)
        subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=12 * TIME_LIMIT, check=True)
        subprocess.run(["wineserver", "-w"], env=env, timeout=12 * TIME_LIMIT, check=True)
        _template_prefix.append(prefix)
    return _template_prefix[0]


class WineDesktop:
    """An X server of its own (Xvfb, on the first free display) and a wine
    prefix of its own, where Windows programs open their windows as on a
    desktop: a console program started as Explorer starts it gets a console
    window of its own. Windows are found by their titles and given keys with
    xdotool; what a console shows is read with SHOWN_TEXT."""

    def __init__(self):
        for tool in ("Xvfb", "xdotool", "wine", "wineserver"):
            if shutil.which(tool) is None:
                raise AssertionError("%s is missing: tools/check-deps.sh windows installs it" % tool)
        if not SHOWN_TEXT:
            raise AssertionError("TAMBERLYX_SHOWN_TEXT must name the built shown_text.exe")
        self.root = tempfile.mkdtemp(prefix="tamberlyx-desktop-")
        self.prefix = os.path.join(self.root, "prefix")
        shutil.copytree(template_prefix(), self.prefix, symlinks=True)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.xvfb.kill()
            raise AssertionError("Xvfb did not start")
        self.env = _desktop_environment(self.prefix, ":" + number)
        self.started = []

    def close(self):
        for process in self.started:
            if process.poll() is None:
                process.kill()
            process.wait()
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=6 * TIME_LIMIT)
        self.xvfb.terminate()
        self.xvfb.wait(timeout=6 * TIME_LIMIT)
        shutil.rmtree(self.root, ignore_errors=True)

    def drive_c(self, *parts):
        """The path on this machine of a file or folder on the prefix's drive C:."""
        return os.path.join(self.prefix, "drive_c", *parts)

    def start(self, *command):
        """Starts `command` under wine; its process, whose status is the program's."""
        process = subprocess.Popen(["wine"] + list(command), env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started.append(process)
        return process

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool"] + list(arguments), env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, timeout=TIME_LIMIT).stdout

    def window_titles(self):
        """The titles of the desktop's windows, by window."""
        titles = {}
        for window in self.xdotool("search", "--name", ".").split():
            titles[window] = self.xdotool("getwindowname", window).rstrip("\n")
        return titles

    def window(self, title):
        """The window titled exactly `title`, or None."""
        return next((w for w, shown in self.window_titles().items() if shown == title), None)

    def wait_for(self, condition, what, limit=3 * TIME_LIMIT):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            found = condition()
            if found:
                return found
            time.sleep(0.1)
        raise AssertionError("timed out waiting for %s; the desktop shows the windows %s" % (
            what, sorted(self.window_titles().values())))

    def wait_window(self, title):
        return self.wait_for(lambda: self.window(title), "a window titled %r" % title)

    def wait_no_window(self, title):
        self.wait_for(lambda: self.window(title) is None, "the window titled %r to close" % title)

    def keys(self, window, *keys):
        """Sends key presses (xdotool's names) to `window`."""
        self.xdotool("key", "--window", window, *keys)

    def type(self, window, text):
        """Types `text` (letters, digits, blanks, colons, backslashes) into
        `window` as key presses, Shift held down for the capitals and the
        colon: wine takes the Shift of a key sent to a window only from a
        press of the Shift key itself."""
        names = {":": "shift+semicolon", "\\": "backslash", " ": "space", ".": "period"}
        self.keys(window, *(names.get(c, "shift+" + c.lower() if c.isupper() else c) for c in text))

    def shown_text(self, *arguments):
        result = subprocess.run(["wine", SHOWN_TEXT] + list(arguments), env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=6 * TIME_LIMIT)
        return result.stdout.decode("utf-8").split("\n")[:-1] if result.returncode == 0 else None

    def console_rows(self, program="tamberlyx.exe"):
        """The rows the window of `program`'s console shows (blanks at their
        ends kept), or None while it has none."""
        return self.shown_text("console", program)

    def window_texts(self, title):
        """The texts of the window titled `title` and of its controls, or None."""
        return self.shown_text("window", title)


def flowing(rows):
    """The text of console rows as one line, runs of blanks as one blank, so
    that a line the console wrapped reads as it was printed."""
    return " ".join("".join(rows).split())


def rows_text(rows):
    return "\n".join(row.rstrip() for row in rows)
