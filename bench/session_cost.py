#!/usr/bin/env python3
"""What a typical session costs: instructions (callgrind) and peak resident
memory of the editor, against a bare ncursesw program that draws the same
screens one per key. Both run in one go, each in an 80x25 tmux pane.

    bench/session_cost.py BENCH_BUILD [OTHER_TAMBERLYX ...]

BENCH_BUILD holds tamberlyx, make_sample_game and bench/bare_screens (make
bench builds them). Further tamberlyx binaries, an older build say, are
measured the same way."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TIME_LIMIT = 60.0

# The session: about screen, menu, position 1's attention question, the
# editor, back to the menu, quit. The five screens are about, menu,
# attention, editor and farewell (the menu shows twice).
STEPS = [
    ("Space", (9, "Choose position to edit [1..4] or [Q] to quit:")),
    ("1", (21, "Please type [Y]es or [N]o:")),
    ("y", (14, "Edit Attribute")),
    ("Escape", (9, "Choose position to edit [1..4] or [Q] to quit:")),
    ("q", (2, "Dropping back to DOS...")),
]
FIRST_SCREEN = (24, "Press a Key to Continue...")


class Pane:
    def __init__(self, folder, command):
        self.socket = "tamberlyx-cost-%d-%d" % (os.getpid(), time.monotonic_ns())
        self.done = os.path.join(folder, "done-%s" % self.socket)
        script = "%s; echo $? > %s; exec sleep 300" % (command, self.done)
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-c", folder,
                  "sh", "-c", script)
        self.tmux("set", "-g", "escape-time", "0")

    def tmux(self, *args):
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("TMUX", None)
        return subprocess.run(["tmux", "-u", "-L", self.socket] + list(args), env=env, check=True,
                              stdout=subprocess.PIPE, text=True).stdout

    def rows(self):
        return [line.rstrip() for line in self.tmux("capture-pane", "-p").split("\n")[:25]]

    def wait_row(self, number, text):
        deadline = time.monotonic() + TIME_LIMIT
        while time.monotonic() < deadline:
            rows = self.rows()
            if len(rows) >= number and rows[number - 1] == text:
                return rows
            time.sleep(0.05)
        raise SystemExit("timed out waiting for row %d to read %r:\n%s" % (number, text, "\n".join(self.rows())))

    def wait_end(self):
        deadline = time.monotonic() + TIME_LIMIT
        while time.monotonic() < deadline:
            if os.path.exists(self.done) and open(self.done).read().strip():
                return
            time.sleep(0.05)
        raise SystemExit("the program did not end")

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], stderr=subprocess.DEVNULL)


def run_session(game, command):
    """Runs the session; returns the screens shown, in order."""
    pane = Pane(game, command)
    try:
        screens = [pane.wait_row(*FIRST_SCREEN)]
        for key, (row, text) in STEPS:
            pane.tmux("send-keys", key)
            screens.append(pane.wait_row(row, text))
        pane.wait_end()
        return screens
    finally:
        pane.close()


def run_bare(folder, command, screens):
    """Runs the bare program over `screens`, one key each; the last one it
    draws as it ends, so that one is not waited for."""
    pane = Pane(folder, command)
    try:
        for screen in screens[:-1]:
            number = max(i for i, row in enumerate(screen) if row) + 1
            pane.wait_row(number, screen[number - 1])
            pane.tmux("send-keys", "x")
        pane.wait_end()
    finally:
        pane.close()


def callgrind(out):
    return "valgrind -q --tool=callgrind --callgrind-out-file=%s" % out


def instructions(path):
    with open(path) as f:
        for line in f:
            match = re.match(r"(summary|totals): (\d+)", line)
            if match:
                return int(match.group(2))
    raise SystemExit("no total in %s" % path)


def peak_rss(path):
    with open(path) as f:
        return int(f.read().split()[-1])


def programs_to_measure(usage):
    """The bench build, the editors to measure (its own first) and the bare
    program, from the command line."""
    if len(sys.argv) < 2:
        raise SystemExit(usage)
    build = os.path.abspath(sys.argv[1])
    programs = [os.path.join(build, "tamberlyx")] + [os.path.abspath(p) for p in sys.argv[2:]]
    return build, programs, os.path.join(build, "bench", "bare_screens")


def main():
    build, programs, bare = programs_to_measure(__doc__)
    work = tempfile.mkdtemp(prefix="tamberlyx-cost-")
    try:
        results = []
        screens = None
        for index, program in enumerate(programs):
            game = os.path.join(work, "game%d" % index)
            subprocess.run([os.path.join(build, "make_sample_game"), game], check=True)
            out = os.path.join(work, "callgrind.%d" % index)
            print("session under callgrind: %s" % program, file=sys.stderr)
            shown = run_session(game, "%s %s" % (callgrind(out), program))
            screens = screens or shown
            rss = os.path.join(work, "rss.%d" % index)
            print("session for peak RSS: %s" % program, file=sys.stderr)
            run_session(game, "/usr/bin/time -f %%M -o %s %s" % (rss, program))
            results.append((program, instructions(out), peak_rss(rss)))
        screen_file = os.path.join(work, "screens.txt")
        with open(screen_file, "w") as f:
            f.write("".join("\n".join(screen) + "\n\f\n" for screen in screens))
        print("bare program under callgrind and for peak RSS", file=sys.stderr)
        out = os.path.join(work, "callgrind.bare")
        run_bare(work, "%s %s %s" % (callgrind(out), bare, screen_file), screens)
        rss = os.path.join(work, "rss.bare")
        run_bare(work, "/usr/bin/time -f %%M -o %s %s %s" % (rss, bare, screen_file), screens)
        results.append((bare + " (the same %d screens)" % len(screens), instructions(out), peak_rss(rss)))
        print("%-60s %14s %14s" % ("program", "instructions", "peak RSS KiB"))
        for name, count, kib in results:
            print("%-60s %14s %14s" % (name, format(count, ","), format(kib, ",")))
    finally:
        if os.environ.get("KEEP"):
            print("kept %s" % work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
