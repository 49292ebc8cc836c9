#!/usr/bin/env python3
"""What starting the editor costs, up to its first frame (the about screen),
against a bare ncursesw program drawing the same screen; and how many write
calls each frame of a typical session takes.

    bench/startup_cost.py BENCH_BUILD [[LABEL=]OTHER_TAMBERLYX ...]

For each program, on an 80x25 pseudo-terminal (TERM=xterm-256color, a UTF-8
locale):
  instructions  from exec to the first key wait (callgrind, dumped before
                the first ReadKey of the editor, before wgetch of the bare one)
  wall          exec to the moment the about screen's last line has come
                through, median of PAIRS interleaved runs (default 60)
  peak RSS      the process's peak resident set at that moment, median
  writes        write calls to the terminal for each frame of a session
                (strace), and the bytes the session sent in all (its SHA-256)
Further tamberlyx binaries, an older build say, are measured the same way,
each named by its LABEL where one is given ("portable=build-portable/x86_64/tamberlyx").
The start-up's goal, checked for each: at or below the bare program in
instructions and wall time."""
import hashlib
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import fcntl

import session_cost

MARK = b"Press a Key to Continue..."
TIME_LIMIT = 20.0
PAIRS = int(os.environ.get("PAIRS", "60"))
ENV = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
# The session's keys, each sent once the frame before has come through:
# about screen, menu, position 1's attention question, the editor, back to
# the menu, quit.
SESSION = [(b" ", b"quit:"), (b"1", b"[N]o:"), (b"y", b"to quit:"), (b"\x1b", b"quit:"), (b"q", b"DOS...")]


def open_terminal():
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return master, slave


def read_until(master, seen, mark, deadline):
    while mark not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            raise SystemExit("timed out waiting for %r; seen %r" % (mark, seen[-200:]))
        ready, _, _ = select.select([master], [], [], left)
        if ready:
            try:
                seen += os.read(master, 65536)
            except OSError:
                raise SystemExit("the program ended before %r" % mark)
    return seen


def spawn(command, cwd, slave):
    return subprocess.Popen(command, cwd=cwd, env=ENV, stdin=slave, stdout=slave, stderr=slave,
                            start_new_session=True)


def first_frame(command, cwd):
    """Runs `command` to its first frame; returns the wall time and peak RSS."""
    master, slave = open_terminal()
    start = time.monotonic()
    process = spawn(command, cwd, slave)
    try:
        read_until(master, b"", MARK, start + TIME_LIMIT)
        wall = time.monotonic() - start
        # The peak since exec (ru_maxrss would count the forked launcher too).
        with open("/proc/%d/status" % process.pid) as f:
            peak = int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1))
    finally:
        os.kill(process.pid, signal.SIGKILL)
        process.wait()
        os.close(master)
        os.close(slave)
    return wall, peak


def instructions_to_first_key_wait(command, cwd, function, work):
    out = os.path.join(work, "callgrind.out.%d" % time.monotonic_ns())
    master, slave = open_terminal()
    process = spawn(["valgrind", "-q", "--tool=callgrind", "--callgrind-out-file=" + out,
                     "--dump-before=" + function] + command, cwd, slave)
    try:
        read_until(master, b"", MARK, time.monotonic() + 10 * TIME_LIMIT)
        deadline = time.monotonic() + 10 * TIME_LIMIT
        while not os.path.exists(out + ".1") and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.2)
    finally:
        process.send_signal(signal.SIGKILL)
        process.wait()
        os.close(master)
        os.close(slave)
    with open(out + ".1") as f:
        for line in f:
            match = re.match(r"(summary|totals): (\d+)", line)
            if match:
                return int(match.group(2))
    raise SystemExit("no total in %s.1" % out)


def session_writes(program, game, work):
    """Write calls to the terminal between one key and the next, and a digest
    of all bytes the session sent."""
    trace = os.path.join(work, "strace.out")
    master, slave = open_terminal()
    process = spawn(["strace", "-f", "-qq", "-e", "trace=read,write", "-e", "signal=none", "-o", trace,
                     program], game, slave)
    sent = b""
    try:
        sent = read_until(master, sent, MARK, time.monotonic() + TIME_LIMIT)
        for key, mark in SESSION:
            before = len(sent)
            os.write(master, key)
            seen = read_until(master, sent[before:], mark, time.monotonic() + TIME_LIMIT)
            sent = sent[:before] + seen
        process.wait(timeout=TIME_LIMIT)
        time.sleep(0.1)
        while select.select([master], [], [], 0.1)[0]:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            sent += chunk
    finally:
        if process.poll() is None:
            process.kill()
        os.close(master)
        os.close(slave)
    frames, current = [], 0
    with open(trace) as f:
        for line in f:
            if re.match(r"\d+\s+read\(0,", line):
                frames.append(current)
                current = 0
            elif re.match(r"\d+\s+write\(1,", line):
                current += 1
    frames.append(current)
    # Reads that found nothing new (a wake-up) come between frames with no writes.
    frames = [count for count in frames if count]
    return frames, hashlib.sha256(sent).hexdigest()[:16], len(sent)


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def labelled_programs(build):
    """The programs to measure and their names: the bench build's own, then
    those of the command line, as LABEL=PATH or PATH."""
    programs = [os.path.join(build, "tamberlyx")]
    names = [programs[0]]
    for argument in sys.argv[2:]:
        label, _, path = argument.rpartition("=")
        programs.append(os.path.abspath(path))
        names.append("%s (%s)" % (label, path) if label else os.path.abspath(path))
    return programs, names


def main():
    build, _, bare = session_cost.programs_to_measure(__doc__)
    programs, program_names = labelled_programs(build)
    with tempfile.TemporaryDirectory(prefix="tamberlyx-startup-") as work:
        game = os.path.join(work, "game")
        subprocess.run([os.path.join(build, "make_sample_game"), game], check=True)
        about = os.path.join(work, "about.txt")
        # The bare program draws the about screen as the editor showed it in
        # tmux, and waits for a key before a second screen.
        pane = session_cost.Pane(game, programs[0])
        try:
            lines = pane.wait_row(*session_cost.FIRST_SCREEN)
        finally:
            pane.close()
        with open(about, "w") as f:
            f.write("\n".join(lines) + "\n\f\nThe end\n")
        commands = [([p], game, "tamberlyx::HostCore::ReadKey*") for p in programs]
        commands.append(([bare, about], work, "wgetch"))
        names = program_names + [bare + " (its first frame)"]
        counts = [instructions_to_first_key_wait(c, cwd, f, work) for c, cwd, f in commands]
        walls = [[] for _ in commands]
        rss = [[] for _ in commands]
        for _ in range(PAIRS):
            for index, (command, cwd, _) in enumerate(commands):
                wall, kib = first_frame(command, cwd)
                walls[index].append(wall)
                rss[index].append(kib)
        print("%-58s %13s %9s %9s %12s" % ("start to the first frame", "instructions", "ratio", "wall ms", "peak RSS KiB"))
        for index, name in enumerate(names):
            print("%-58s %13s %8.2fx %9.3f %12d  (%.2fx wall, %.2fx RSS)" % (
                name, format(counts[index], ","), counts[index] / counts[-1], 1000 * median(walls[index]),
                median(rss[index]), median(walls[index]) / median(walls[-1]), median(rss[index]) / median(rss[-1])))
        print()
        for index, name in enumerate(program_names):
            met = counts[index] <= counts[-1] and median(walls[index]) <= median(walls[-1])
            print("goal, at or below the bare program in instructions and wall time: %s for %s" % (
                "met" if met else "NOT met", name))
        print()
        print("%-58s %s" % ("session", "write calls per frame; bytes sent, their digest"))
        for program in programs:
            frames, digest, size = session_writes(program, game, work)
            print("%-58s %s; %d bytes, sha256 %s" % (program, " ".join(map(str, frames)), size, digest))


if __name__ == "__main__":
    main()
