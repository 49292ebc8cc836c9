#!/usr/bin/env python3
"""What the Windows program costs: its size, by object file, and its start
under wine against bench/bare_console.c, a bare console program of the same
compiler.

    bench/exe_cost.py WIN_BUILD

WIN_BUILD is a tree that `make windows` built, with bare_console.exe built
in it too (the Makefile's bench target builds both).
  size          the program as the zip holds it (stripped), against the goal
                of 350 KB; then what the link took of each object file, as
                the link's map (tamberlyx.map) gives it: each library as a
                whole, then the TOP (default 25) largest object files
  start         `wine X.exe --version` from exec to exit, output to a pipe,
                one wineserver kept running for a prefix of the bench's own:
                the median of PAIRS interleaved runs (default 40) of the
                program and the bare one, and the median of the ratios pair
                by pair, against the goal of 1.1x
  DLLs          the DLLs each program loads at that start (WINEDEBUG=+loaddll)
No figure fails the benchmark: the goals are printed beside them."""
import collections
import glob
import os
import re
import statistics
import subprocess
import sys
import time

PAIRS = int(os.environ.get("PAIRS", "40"))
TOP = int(os.environ.get("TOP", "25"))
SIZE_GOAL = 350 * 1024
START_GOAL = 1.1
# The sections of the program's image; the map's debugging sections are stripped.
IMAGE_SECTIONS = {".text", ".data", ".rdata", ".pdata", ".xdata", ".bss", ".idata", ".CRT", ".tls", ".reloc"}


def object_sizes(map_file):
    """The bytes of the image that each input file gave, by its name as the map
    writes it ("libstdc++.a(cow-string-inst.o)", "main.cpp.obj")."""
    sizes = collections.Counter()
    with open(map_file) as f:
        lines = f.read().split("\n")
    start = lines.index("Linker script and memory map")
    section = None
    for i in range(start, len(lines)):
        line = lines[i]
        output = re.match(r"^(\.\S+|/DISCARD/)(\s|$)", line)
        if output:
            section = output.group(1) if output.group(1) in IMAGE_SECTIONS else None
            continue
        if section is None or not line.startswith(" ."):
            continue
        # An input section: its name, then (on the same line or, for a long
        # name, the next) its address, size and file.
        rest = line.split(None, 1)[1] if len(line.split(None, 1)) > 1 else lines[i + 1]
        found = re.match(r"\s*0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", rest)
        if found:
            sizes[os.path.basename(found.group(2).strip())] += int(found.group(1), 16)
    return sizes


def library_of(name):
    if "(" in name:
        return name.split("(")[0]
    return "linked as files: main.cpp, RuntimeErrors.cpp, the C start-up, the import tables"


def print_sizes(win_build):
    stripped = glob.glob(os.path.join(win_build, "package", "*", "tamberlyx.exe"))
    if not stripped:
        raise SystemExit("exe_cost: no package/*/tamberlyx.exe in %s: run make windows" % win_build)
    size = os.path.getsize(stripped[0])
    print("size: %s bytes stripped, %.2fx the goal of %s bytes (350 KB)" % (
        format(size, ","), size / SIZE_GOAL, format(SIZE_GOAL, ",")))
    sizes = object_sizes(os.path.join(win_build, "tamberlyx.map"))
    total = sum(sizes.values())
    libraries = collections.Counter()
    for name, bytes_ in sizes.items():
        libraries[library_of(name)] += bytes_
    print("  by library, of the %s bytes the link laid out:" % format(total, ","))
    for name, bytes_ in libraries.most_common():
        if bytes_ >= 1024:
            print("    %9s  %5.1f%%  %s" % (format(bytes_, ","), 100.0 * bytes_ / total, name))
    print("  the %d largest object files:" % TOP)
    for name, bytes_ in sizes.most_common(TOP):
        print("    %9s  %5.1f%%  %s" % (format(bytes_, ","), 100.0 * bytes_ / total, name))


def wine_environment(prefix, debug="-all"):
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG=debug, WINEDLLOVERRIDES="mscoree,mshtml=")


def start_time(program, env):
    begin = time.monotonic()
    done = subprocess.run(["wine", program, "--version"], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    wall = time.monotonic() - begin
    if done.returncode != 0 or not done.stdout.startswith(b"tamberlyx "):
        raise SystemExit("exe_cost: %s --version failed (%d): %r" % (program, done.returncode, done.stdout[:200]))
    return wall


def loaded_dlls(program, prefix):
    done = subprocess.run(["wine", program, "--version"], env=wine_environment(prefix, "+loaddll"),
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    names = re.findall(r'Loaded L"[^"]*\\\\([^"\\]+\.dll)"', done.stderr.decode("utf-8", "replace"))
    return [name.lower() for name in names]


def print_start(win_build):
    program = glob.glob(os.path.join(win_build, "package", "*", "tamberlyx.exe"))[0]
    bare = os.path.join(win_build, "bare_console.exe")
    if not os.path.exists(bare):
        raise SystemExit("exe_cost: no %s: build its target bare_console" % bare)
    prefix = os.path.abspath(os.path.join(win_build, "bench-wineprefix"))
    env = wine_environment(prefix)
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    # One wineserver for the prefix throughout, as on a desktop where wine runs already.
    # (-p makes a running one stay too, and says so with a status of 2.)
    subprocess.run(["wineserver", "-p"], env=env, stderr=subprocess.DEVNULL, check=False)
    try:
        for warm_up in (bare, program, bare, program):
            start_time(warm_up, env)
        walls = {bare: [], program: []}
        for i in range(PAIRS):
            order = (bare, program) if i % 2 == 0 else (program, bare)
            for run in order:
                walls[run].append(start_time(run, env))
        ratios = [p / b for p, b in zip(walls[program], walls[bare])]
        ms = {run: 1000 * statistics.median(times) for run, times in walls.items()}
        print("start: `wine tamberlyx.exe --version` %.1f ms, the bare program %.1f ms (medians of %d pairs)" % (
            ms[program], ms[bare], PAIRS))
        print("  %.2fx the bare program (pair by pair %.2fx), the goal %.1fx" % (
            ms[program] / ms[bare], statistics.median(ratios), START_GOAL))
        for label, run in (("tamberlyx.exe", program), ("bare program", bare)):
            print("  DLLs loaded at start by the %s: %s" % (label, " ".join(loaded_dlls(run, prefix))))
    finally:
        subprocess.run(["wineserver", "-k"], env=env, check=False)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    print_sizes(sys.argv[1])
    print_start(sys.argv[1])


if __name__ == "__main__":
    main()
