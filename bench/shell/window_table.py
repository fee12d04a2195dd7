#!/usr/bin/python3
"""Turns the raw lines of window.sh (one measured start per line, key=value pairs) into the
side-by-side table: start-to-window medians with min and max, resident memory medians."""
import argparse
import statistics
import sys


def parse(path):
    rows = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            row = {}
            for item in line.split():
                key, sep, value = item.partition("=")
                if sep:
                    row[key] = value
            if "subject" in row:
                rows.append(row)
    return rows


def numbers(rows, key):
    out = []
    for r in rows:
        try:
            out.append(float(r[key]))
        except (KeyError, ValueError):
            pass
    return out


def timing(values):
    if not values:
        return "-"
    return f"{statistics.median(values):7.1f} ({min(values):.1f}-{max(values):.1f})"


def megabytes(rss, pss):
    if not rss or not pss:
        return "-"
    return f"{statistics.median(rss) / 1024:5.1f}/{statistics.median(pss) / 1024:5.1f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("raw")
    ap.add_argument("--date", default="")
    ap.add_argument("--machine", default="")
    ap.add_argument("--load", default="")
    ap.add_argument("--runs", default="")
    ap.add_argument("--player", default="")
    ap.add_argument("--peers", default="")
    a = ap.parse_args()

    rows = parse(a.raw)
    # A start that also waited for a named (main) window gives a row of its own for that time.
    for r in list(rows):
        if "named_map_ms" in r and r.get("phase") in ("first", "warm"):
            rows.append({"subject": r["subject"] + " main window", "phase": r.get("phase", ""),
                         "ok": r.get("ok", "0"), "map_ms": r["named_map_ms"]})
    subjects = []
    for r in rows:
        if r["subject"] not in subjects and not r["subject"].endswith(" main window"):
            subjects.append(r["subject"])
            if any(x["subject"] == r["subject"] + " main window" for x in rows):
                subjects.append(r["subject"] + " main window")

    out = []
    out.append(f"Start to first top-level window (exec -> MapNotify) and resident memory, {a.date}")
    out.append(f"machine: {a.machine}")
    out.append(a.load)
    out.append(f"runs per subject: {a.runs}; player: {a.player}; peers: {a.peers}")
    out.append("Times in ms: median (min-max). Memory in MB: VmRSS/PSS of the process tree, median;")
    out.append("idle = 3 s after the map, playing = 5 s into a 60 s MP3 (orva3: from its first output")
    out.append("block; peers: from the map). first = fresh HOME/XDG folders, warm = the same folders again.")
    out.append("")
    head = (f"{'subject':<26} {'first run ms':>22} {'warm ms':>22}  {'idle first':>11} "
            f"{'idle warm':>11} {'playing':>11}  fails")
    out.append(head)
    out.append("-" * len(head))
    notes = []
    for s in subjects:
        mine = [r for r in rows if r["subject"] == s]
        by = {p: [r for r in mine if r.get("phase") == p] for p in ("first", "warm", "play")}
        ok = {p: [r for r in by[p] if r.get("ok") == "1"] for p in by}
        fails = sum(len(by[p]) - len(ok[p]) for p in by)
        played = [r for r in ok["play"] if "play_rss_kb" in r]
        fails += len(ok["play"]) - len(played)
        silent = sum(1 for r in played if r.get("play_started") == "0")
        out.append(
            f"{s:<26} {timing(numbers(ok['first'], 'map_ms')):>22} {timing(numbers(ok['warm'], 'map_ms')):>22}  "
            f"{megabytes(numbers(ok['first'], 'idle_rss_kb'), numbers(ok['first'], 'idle_pss_kb')):>11} "
            f"{megabytes(numbers(ok['warm'], 'idle_rss_kb'), numbers(ok['warm'], 'idle_pss_kb')):>11} "
            f"{megabytes(numbers(played, 'play_rss_kb'), numbers(played, 'play_pss_kb')) + ('*' if silent else ''):>11}  {fails}")
        if silent:
            notes.append(f"* {s}: {silent} of {len(played)} play starts wrote no audio within 5 s of the map; "
                         "the figure is the process 5 s after the map with the file on its command line.")
    out.extend(notes)
    out.append("")
    out.append("Goals for orva3: first run < 47 ms, warm < 35 ms, resident < 45 MB idle and playing.")
    out.append("orva3 rows: the first top-level window; 'main window' rows: the window titled \"O.R.V.A. 3\"")
    out.append("(idle and playing memory count from it).")
    starts = numbers([r for r in rows if r["subject"] == "orva3" and r.get("phase") == "play"], "play_start_ms")
    if starts:
        out.append(f"orva3 with the MP3 as argument: first output block {statistics.median(starts):.0f} ms "
                   f"after exec (median).")
    titles = {}
    for r in rows:
        if r.get("ok") == "1" and "title" in r:
            titles.setdefault(r["subject"], set()).add(r["title"])
    out.append("first windows: " + "; ".join(f"{k}: {', '.join(sorted(v))}" for k, v in titles.items()))
    print("\n".join(out))


if __name__ == "__main__":
    sys.exit(main())
