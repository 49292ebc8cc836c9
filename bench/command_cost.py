#!/usr/bin/env python3
"""What the commands `set 1 Strength=V` and `show 1` cost, against
bench/command_floor, a small C program that does the same job soundly and
nothing more (see its source for the steps).

    bench/command_cost.py BENCH_BUILD [OTHER_TAMBERLYX ...]

Each program works in a sample game folder and a history of its own, run in
that folder, and in a second one with EXTRA_FILES (default 10,000) empty
files more beside SAVE1 to SAVE4; the runs in both take turns, so that both
meet the same processes (a `set` looks at every one). For each:
  wall          posix_spawn to the exit reaped: the minimum and the median of
                PAIRS interleaved runs (default 60), and the median of the
                ratios pair by pair
  cpu           the user and system time of the same runs (wait4), median:
                the work without the waits for the disk
  calls         system calls (strace -f), exec included
  listings      folders listed: passes of getdents64 over a folder, from its
                start to its end
  instructions  callgrind, exec to exit (callgrind knows no openat2: there the
                floor opens the history's folders one by one)
Before each `set` the history's copies are removed, outside the time
measured, so that every run finds the same folders; before each `set` into a
fresh history (`set new`) the whole state folder is, so that every run makes
it; the value alternates so that every run saves. Both programs' output and saved files are compared
first: a floor that does another job is no yardstick. Then the cost of each
extra file, and the system calls by kind. Further tamberlyx binaries, an
older build say, are measured the same way.

The goals: `set` and `show` at most 1.1x the floor's wall time, `set` into a
fresh history 1.3x, `set` 2x its system calls, and each extra file at most
1.5x the floor's wall time. They are printed beside the figures; no figure
fails the benchmark."""
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import session_cost

PAIRS = int(os.environ.get("PAIRS", "60"))
EXTRA_FILES = int(os.environ.get("EXTRA_FILES", "10000"))
WALL_GOALS = {"set": 1.1, "set new": 1.3, "show": 1.1}
CALLS_GOAL = 2.0
PER_FILE_GOAL = 1.5
COMMANDS = {"set": ["set", "1", "Strength=%d"], "set new": ["set", "1", "Strength=%d"], "show": ["show", "1"]}
VALUES = (30, 31)
CALL = re.compile(r"^\d+\s+(\w+)\((.*)")


class Runner:
    """One program in a game folder and a history of its own."""

    def __init__(self, program, work, build):
        self.name = program
        self.program = program
        self.game = os.path.join(work, "game")
        self.state = os.path.join(work, "state")
        os.makedirs(self.state)
        subprocess.run([os.path.join(build, "make_sample_game"), self.game], check=True, stdout=subprocess.DEVNULL)
        self.env = dict(os.environ, XDG_STATE_HOME=self.state, LC_ALL="C.UTF-8")
        self.runs = 0
        self.saves = 0  # the runs of `set`, whose value alternates whatever ran between them

    def argv(self, command):
        """The command line of the next run; a `set` starts from a history without copies, a `set new`
        from none at all."""
        words = list(COMMANDS[command])
        if command.startswith("set"):
            words[-1] %= VALUES[self.saves % 2]
            self.saves += 1
            for folder, _, files in os.walk(self.state):
                for name in files:
                    if name != "game-folder":
                        os.unlink(os.path.join(folder, name))
        if command == "set new":
            shutil.rmtree(self.state)
        self.runs += 1
        return [self.program] + words

    def time(self, command):
        """The wall and the processor time (user and system) of one run, in ms."""
        argv = self.argv(command)
        os.chdir(self.game)  # posix_spawn has no folder of its own to start in
        with open(os.devnull, "wb") as null:
            start = time.perf_counter_ns()
            pid = os.posix_spawn(argv[0], argv, self.env, file_actions=[
                (os.POSIX_SPAWN_DUP2, null.fileno(), 1), (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
            _, status, usage = os.wait4(pid, 0)
            elapsed = time.perf_counter_ns() - start
        if os.waitstatus_to_exitcode(status) != 0:
            raise SystemExit("%s %s failed" % (self.name, " ".join(argv[1:])))
        return elapsed / 1e6, (usage.ru_utime + usage.ru_stime) * 1000

    def output(self, command):
        argv = self.argv(command)
        done = subprocess.run(argv, cwd=self.game, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if done.returncode != 0:
            raise SystemExit("%s %s: %s" % (self.name, " ".join(argv[1:]), done.stderr.decode(errors="replace")))
        return done.stdout

    def calls(self, command, work):
        """The system calls of one run, in order, as (name, arguments)."""
        trace = os.path.join(work, "strace.out")
        subprocess.run(["strace", "-f", "-qq", "-o", trace] + self.argv(command), cwd=self.game, env=self.env,
                       check=True, stdout=subprocess.DEVNULL)
        with open(trace) as f:
            return [match.groups() for match in map(CALL.match, f) if match and "resumed>" not in match.group(2)]

    def instructions(self, command, work):
        out = os.path.join(work, "callgrind.out")
        done = subprocess.run(["valgrind", "-q", "--tool=callgrind", "--callgrind-out-file=" + out] +
                              self.argv(command), cwd=self.game, env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
        if done.returncode != 0:
            raise SystemExit("%s under callgrind: %s" % (self.name, done.stderr.decode(errors="replace")))
        return session_cost.instructions(out)


def listings(calls):
    """Folders listed: passes of getdents64 over a descriptor, each from the folder's start (its
    opening, or a seek) to its end, or to the descriptor's close."""
    reading, count = set(), 0
    for name, arguments in calls:
        handle = re.split(r"[,)]", arguments, 1)[0]
        result = arguments.rsplit("= ", 1)[-1].split()[0]
        if name == "getdents64":
            if handle not in reading:
                count += 1
            reading.add(handle)
            if result == "0":
                reading.discard(handle)
        elif name in ("close", "lseek"):
            reading.discard(handle)
        elif result.isdigit():
            reading.discard(result)  # a new descriptor of that number
    return count


def without_look(calls):
    """The calls but those of the look at the other processes (/proc and what was opened there), which
    come and go with the machine's processes."""
    kept, look = [], set()
    for name, arguments in calls:
        handle = re.split(r"[,)]", arguments, 1)[0]
        result = arguments.rsplit("= ", 1)[-1].split()[0]
        if '"/proc' in arguments:
            if result.isdigit():
                look.add(result)
            continue
        if handle in look:
            if name == "close":
                look.discard(handle)
            continue
        kept.append((name, arguments))
    return kept


def add_extra_files(game, count):
    for number in range(count):
        open(os.path.join(game, "EXTRA%05d.TXT" % number), "wb").close()


def kept_copies(runner):
    """The copies in the runner's history; the file naming a game's folder is none."""
    return [open(os.path.join(folder, name), "rb").read()
            for folder, _, names in os.walk(runner.state) for name in names if name != "game-folder"]


def check_same_job(runners):
    """The floor's output, saved files and kept copy must be the program's."""
    for command in ("set", "show"):
        for runner in runners:
            runner.runs = runner.saves = 0
        outputs = [runner.output(command) for runner in runners]
        for runner, output in zip(runners, outputs):
            if output != outputs[-1]:
                raise SystemExit("%s %s printed %r, the floor %r" % (runner.name, command, output, outputs[-1]))
    for name in ("PLAYER.DAT", "PLAYER.OLD"):
        files = [open(os.path.join(runner.game, "SAVE1", name), "rb").read() for runner in runners]
        for runner, image in zip(runners, files):
            if image != files[-1]:
                raise SystemExit("%s left another %s than the floor" % (runner.name, name))
    for runner in runners:
        if kept_copies(runner) != [files[-1]]:
            raise SystemExit("%s did not keep the one replaced PLAYER.DAT in its history" % runner.name)


def measure(runners, command, work):
    """Each runner's figures for `command`: wall times, calls, listings, instructions."""
    times = [[] for _ in runners]
    for runner in runners:
        runner.time(command)  # warm-up
    for _ in range(PAIRS):
        for index, runner in enumerate(runners):
            times[index].append(runner.time(command))
    figures = []
    for index, runner in enumerate(runners):
        calls = runner.calls(command, work)
        figures.append({"wall": [wall for wall, _ in times[index]], "cpu": [cpu for _, cpu in times[index]],
                        "calls": calls, "listings": listings(calls),
                        "instructions": runner.instructions(command, work)})
    return figures


def ratio_text(value, floor, goal=None):
    return "%5.2fx" % (value / floor) + (" (goal %.1fx)" % goal if goal else "")


def print_table(title, runners, results):
    print("== %s: each program against the floor, bench/command_floor.c (PAIRS=%d)" % (title, PAIRS))
    row = "%-7s %-28s %8s %8s %-18s %6s %-7s %6s %-18s %8s %-7s %12s %s"
    print(row % ("", "program", "wall min", "median", "ratio", "cpu", "ratio", "calls", "ratio", "listings",
                 "ratio", "instructions", "ratio"))
    for command, figures in results.items():
        floor = figures[-1]
        for runner, fig in zip(runners, figures):
            goal = runner is not runners[-1]
            wall_ratio = statistics.median(a / b for a, b in zip(fig["wall"], floor["wall"]))
            cpu = statistics.median(fig["cpu"])
            print(row % (command, runner.name[-28:], "%.3f" % min(fig["wall"]),
                         "%.3f" % statistics.median(fig["wall"]),
                         ratio_text(wall_ratio, 1, goal and WALL_GOALS[command]),
                         "%.3f" % cpu, ratio_text(cpu, statistics.median(floor["cpu"])),
                         len(fig["calls"]),
                         ratio_text(len(fig["calls"]), len(floor["calls"]), goal and command == "set" and CALLS_GOAL),
                         fig["listings"], ratio_text(fig["listings"], floor["listings"]),
                         format(fig["instructions"], ","), ratio_text(fig["instructions"], floor["instructions"])))
    print("(ms; wall from posix_spawn to the exit reaped, its ratio the median of the ratios pair by pair;")
    print(" cpu the median of user and system time, which leaves out the waits for the disk)")
    print()


def print_per_file(runners, plain, extra):
    print("== the cost of each extra file in the game folder (%d files; the median of the differences run by run)"
          % EXTRA_FILES)
    for command in ("set", "show"):
        def per_file(index, figure):
            before, after = plain[command][index][figure], extra[command][index][figure]
            return statistics.median(b - a for a, b in zip(before, after)) * 1000 / EXTRA_FILES
        floor_wall = per_file(-1, "wall")
        for index, runner in enumerate(runners):
            before, after = plain[command][index], extra[command][index]
            calls = (len(without_look(after["calls"])) - len(without_look(before["calls"]))) * 1000 / EXTRA_FILES
            instructions = (after["instructions"] - before["instructions"]) / EXTRA_FILES
            wall = per_file(index, "wall")
            ratio = "" if runner is runners[-1] else " (%s)" % ratio_text(wall, floor_wall, PER_FILE_GOAL).strip()
            print("%-7s %-28s %6.3f us wall%s, %6.3f us cpu, %5.2f calls per 1,000 files (but the look's), "
                  "%6.1f instructions" % (
                command, runner.name[-28:], wall, ratio, per_file(index, "cpu"), calls, instructions))
    print()


def print_kinds(runners, results):
    print("== system calls by kind, the sample game as it is")
    for command, figures in results.items():
        for runner, fig in zip(runners, figures):
            kinds = collections.Counter(name for name, _ in fig["calls"])
            print("%-7s %-28s %s" % (command, runner.name[-28:],
                                     ", ".join("%s %d" % item for item in kinds.most_common())))


def main():
    build, programs, _ = session_cost.programs_to_measure(__doc__)
    floor = os.path.join(build, "bench", "command_floor")
    work = tempfile.mkdtemp(prefix="tamberlyx-commands-")
    try:
        runners, extra_runners = [[Runner(program, os.path.join(work, kind + str(index)), build)
                                   for index, program in enumerate(programs + [floor])]
                                  for kind in ("plain", "extra")]
        for group in (runners, extra_runners):
            group[0].name = "tamberlyx"
            group[-1].name = "the floor"
        check_same_job(runners)
        for runner in extra_runners:
            add_extra_files(runner.game, EXTRA_FILES)
        count = len(runners)
        both = {command: measure(runners + extra_runners, command, work) for command in ("set", "show")}
        plain = {command: figures[:count] for command, figures in both.items()}
        extra = {command: figures[count:] for command, figures in both.items()}
        plain["set new"] = measure(runners, "set new", work)
        plain = {command: plain[command] for command in COMMANDS}
        print_table("the sample game", runners, plain)
        print_table("with %d extra files in the game folder" % EXTRA_FILES, runners, extra)
        print_per_file(runners, plain, extra)
        print_kinds(runners, plain)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
