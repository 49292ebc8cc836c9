"""The game as players run it: DOSBox running a DOS program of ours
(dosgame/holdsave.asm) that holds SAVE1\\PLAYER.DAT open as the game holds
its save, and writes through that handle when the test asks. Also a plain
process that holds a file open, for a holder that is not DOSBox."""
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness import TIME_LIMIT

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "dosgame", "holdsave.asm")
PROGRAM = "HOLDSAVE.COM"
STRENGTH_OFFSET = 31
# The flag files the DOS program polls for in the game folder, and its answers.
FLAGS = ("WRITE.FLG", "WROTE.FLG", "CLOSE.FLG", "CLOSED.FLG", "QUIT.FLG")

MISSING = [tool for tool in ("dosbox", "nasm") if shutil.which(tool) is None]
WHY_MISSING = ("the running game needs %s, not installed here (tools/check-deps.sh test installs it)"
               % " and ".join(MISSING)) if MISSING else ""

_built = {}


def program_folder():
    """A folder holding HOLDSAVE.COM, assembled once per test run."""
    if "folder" not in _built:
        folder = tempfile.mkdtemp(prefix="tamberlyx-dosgame-")
        atexit.register(shutil.rmtree, folder, True)
        subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(folder, PROGRAM), SOURCE], check=True,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIME_LIMIT)
        _built["folder"] = folder
    return _built["folder"]


def wait_until(condition, what, limit=TIME_LIMIT):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


def holds(pid, path):
    """True while process `pid` has `path` open."""
    folder = "/proc/%d/fd" % pid
    try:
        names = os.listdir(folder)
    except (FileNotFoundError, ProcessLookupError):
        return False
    for name in names:
        try:
            if os.readlink(os.path.join(folder, name)) == path:
                return True
        except OSError:
            continue
    return False


def ended(pid):
    """True once process `pid` is gone or only waits to be reaped."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError):
        return True


def end(process, polite=None):
    """Ends `process`: `polite()` first if given, then SIGTERM, then SIGKILL."""
    ways = (signal.SIGTERM, signal.SIGKILL)
    if process.poll() is None and polite is not None:
        polite()
        ways = (None,) + ways
    for how in ways:
        if how is not None and process.poll() is None:
            process.send_signal(how)
        try:
            process.wait(timeout=TIME_LIMIT)
            return
        except subprocess.TimeoutExpired:
            continue


def _quoted(path):
    """`path` as one argument of DOSBox's mount."""
    if '"' in path:
        raise ValueError("DOSBox cannot mount a folder with a quote in its name: " + path)
    return '"%s"' % path


CONF = """[sdl]
output=surface
[dosbox]
memsize=4
[cpu]
core=normal
cycles=fixed 3000
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[autoexec]
mount c %s
mount d %s
c:
d:\\%s
exit
"""


class RunningGame:
    """DOSBox with the game folder as drive C:, holding SAVE1\\PLAYER.DAT
    open from the moment the context is entered until it is left or
    close_file() is called. DOSBox stands in another folder, as it does when
    a player starts it from a menu."""

    def __init__(self, game_folder):
        self.game = os.path.realpath(game_folder)
        self.player = os.path.join(self.game, "SAVE1", "PLAYER.DAT")
        self.process = None
        self.pid = None

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="tamberlyx-dosbox-")
        try:
            self._start()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def _start(self):
        conf = os.path.join(self.folder, "dosbox.conf")
        with open(conf, "w") as out:
            out.write(CONF % (_quoted(self.game), _quoted(program_folder()), PROGRAM))
        home = os.path.join(self.folder, "home")
        os.mkdir(home)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=home)
        env.pop("DISPLAY", None)
        self.log = open(os.path.join(self.folder, "dosbox.log"), "w+")
        self.started = time.monotonic()
        self.process = subprocess.Popen(["dosbox", "-conf", conf, "-exit"], cwd=self.folder, env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.process.pid
        self._wait(lambda: holds(self.pid, self.player), "DOSBox to hold " + self.player, 3 * TIME_LIMIT)
        self.seconds_to_hold = time.monotonic() - self.started

    def _wait(self, condition, what, limit=TIME_LIMIT):
        def met():
            if self.process.poll() is not None:
                self.log.seek(0)
                raise AssertionError("DOSBox ended (status %d) before %s; it said:\n%s"
                                     % (self.process.returncode, what, self.log.read()))
            return condition()

        wait_until(met, what, limit)

    def _flag(self, name):
        return os.path.join(self.game, name)

    def _ask(self, flag, answer):
        """Makes `flag`, waits for the program's `answer` and takes it away."""
        answer_path = self._flag(answer)
        if os.path.exists(answer_path):
            os.unlink(answer_path)
        open(self._flag(flag), "wb").close()
        self._wait(lambda: os.path.exists(answer_path), "the DOS program to answer %s with %s" % (flag, answer))
        os.unlink(answer_path)

    def write(self):
        """Has the game write byte 31 of PLAYER.DAT (its complement) through
        the handle it holds; returns once the write reached the file."""
        self._ask("WRITE.FLG", "WROTE.FLG")

    def close_file(self):
        """Has the game close PLAYER.DAT; returns once DOSBox holds it no more."""
        self._ask("CLOSE.FLG", "CLOSED.FLG")
        self._wait(lambda: not holds(self.pid, self.player), "DOSBox to let go of " + self.player)

    def __exit__(self, *exc):
        if self.process is not None:
            end(self.process, lambda: open(self._flag("QUIT.FLG"), "wb").close())
            self.log.close()
        for name in FLAGS:
            try:
                os.unlink(self._flag(name))
            except FileNotFoundError:
                pass
        shutil.rmtree(self.folder, ignore_errors=True)
        return False


HOLDER = "import sys\nheld = open(sys.argv[1], 'r+b')\nsys.stdin.read()\n"


class HoldingProcess:
    """A plain python3 child that opens `path` for reading and writing and
    holds it until the context is left (its standard input closes)."""

    def __init__(self, path):
        self.path = os.path.realpath(path)

    def __enter__(self):
        # Started by the name python3, so that its command name is python3.
        self.process = subprocess.Popen([shutil.which("python3"), "-c", HOLDER, self.path],
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        self.pid = self.process.pid
        try:
            wait_until(lambda: self.process.poll() is None and holds(self.pid, self.path),
                       "python3 to hold " + self.path)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        end(self.process, self.process.stdin.close)
        return False
