#!/usr/bin/python3
"""Start-up time line of a profiling build of the player (window-marks.patch applied).

The patched player writes "MARK <CLOCK_MONOTONIC ms> <step>" lines to standard error; mapwatch
prints the clock of the spawn (spawn_clock_ms) and the map. Given pairs of files (mapwatch's
line, the player's standard error), prints per step the median time since exec and the median
length of the step.

    mapwatch -l run1.err -- orva3 > run1.line   (repeat for run2 ...)
    window_marks.py run1.line run1.err run2.line run2.err ...
"""
import re
import statistics
import sys


def main():
    if len(sys.argv) < 3 or len(sys.argv) % 2 == 0:
        sys.exit(__doc__)
    runs = []
    for i in range(1, len(sys.argv), 2):
        with open(sys.argv[i], encoding="utf-8", errors="replace") as f:
            line = f.read()
        spawn = re.search(r"spawn_clock_ms=([\d.]+)", line)
        mapped = re.search(r"map_ms=([\d.]+)", line)
        if not spawn or not mapped:
            continue
        marks = []
        with open(sys.argv[i + 1], encoding="utf-8", errors="replace") as f:
            for text in f:
                m = re.match(r"MARK ([\d.]+) (.*)", text.rstrip())
                if m:
                    marks.append((m.group(2), float(m.group(1)) - float(spawn.group(1))))
        runs.append((marks, float(mapped.group(1))))
    if not runs:
        sys.exit("no usable runs")
    names = [n for n, _ in runs[0][0]]
    print(f"{'step':<42} {'at ms':>8} {'step ms':>8}   (median of {len(runs)} runs)")
    previous = [0.0] * len(runs)
    for idx, name in enumerate(names):
        at, step = [], []
        for r, (marks, _) in enumerate(runs):
            if idx < len(marks) and marks[idx][0] == name:
                at.append(marks[idx][1])
                step.append(marks[idx][1] - previous[r])
                previous[r] = marks[idx][1]
        if at:
            print(f"{name:<42} {statistics.median(at):8.1f} {statistics.median(step):8.1f}")
    print(f"{'MapNotify seen by mapwatch':<42} {statistics.median(m for _, m in runs):8.1f}")


if __name__ == "__main__":
    main()
