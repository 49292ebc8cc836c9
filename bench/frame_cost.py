#!/usr/bin/env python3
"""Instructions per frame through the real terminal host into a
pseudo-terminal (callgrind over tamberlyx_bench's frame benchmarks).

    bench/frame_cost.py BENCH_BUILD"""
import os
import re
import subprocess
import sys
import tempfile

# Benchmark, and the function whose calls are the frames (a pattern that
# matches no caller of it: callgrind's toggle flips at each match).
CASES = [
    ("BM_TerminalFrameOneRowChanged", "tamberlyx::TerminalHost::Present("),
    ("BM_TerminalFrameEveryRowChanged", "tamberlyx::TerminalHost::Present("),
    ("BM_TerminalFrameUnchanged", "tamberlyx::TerminalHost::Present("),
    ("BM_TerminalFrameEveryCellRebuilt", "tamberlyx::(anonymous namespace)::DrawEveryCell("),
]


def calls_and_cost(path, function):
    """Sums the calls of `function` and their inclusive cost."""
    names, calls, cost, callee = {}, 0, 0, ""
    lines = open(path).read().split("\n")
    for index, line in enumerate(lines):
        match = re.match(r"(c?fn)=\((\d+)\)(?: (.*))?", line)
        if match:
            kind, number, name = match.groups()
            if name:
                names[number] = name
            if kind == "cfn":
                callee = names.get(number, "")
            continue
        match = re.match(r"calls=(\d+)", line)
        if match and function in callee:
            calls += int(match.group(1))
            cost += int(lines[index + 1].split()[1])
    return calls, cost


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    bench = os.path.join(sys.argv[1], "bench", "tamberlyx_bench")
    with tempfile.TemporaryDirectory() as work:
        print("%-36s %8s %22s" % ("benchmark", "frames", "instructions a frame"))
        for name, function in CASES:
            out = os.path.join(work, name)
            subprocess.run(["valgrind", "-q", "--tool=callgrind", "--callgrind-out-file=" + out,
                            "--toggle-collect=%s*" % function, bench,
                            "--benchmark_filter=^%s$" % name, "--benchmark_min_time=0.05"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            calls, cost = calls_and_cost(out, function)
            print("%-36s %8d %22s" % (name, calls, format(cost // max(calls, 1), ",")))


if __name__ == "__main__":
    main()
