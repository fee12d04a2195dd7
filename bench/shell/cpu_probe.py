#!/usr/bin/env python3
"""CPU time and wake-ups of a process tree, per thread, from /proc (helper of cpu.sh).

  cpu_probe.py snap ROOT_PID                    one sample as JSON on stdout
  cpu_probe.py delta A.json B.json KEY=VALUE... one JSON line: what happened between two samples
  cpu_probe.py table RAW.jsonl [--threads NAME] the table of a run (and per-thread rows of NAME)

A sample holds, for every thread of every process under ROOT_PID (ROOT_PID included),
utime+stime in clock ticks (/proc/PID/task/TID/stat), the time on a CPU in nanoseconds
(/proc/PID/task/TID/schedstat, when the kernel keeps it) and the voluntary and involuntary
context switches (/proc/PID/task/TID/status). Voluntary switches are the thread's wake-ups: a
thread that sleeps and wakes switches out once per sleep whatever else the machine runs.
"""
import json
import os
import statistics
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def children(pid):
    out = []
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{tid}/children") as f:
                    out += [int(x) for x in f.read().split()]
            except OSError:
                pass
    except OSError:
        pass
    return out


def tree(root):
    seen, todo = [], [root]
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.append(p)
        todo += children(p)
    return seen


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def snap(root):
    threads = {}
    for pid in tree(root):
        pcomm = (read(f"/proc/{pid}/comm") or "?").strip()
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            base = f"/proc/{pid}/task/{tid}"
            stat = read(f"{base}/stat")
            status = read(f"{base}/status")
            if stat is None or status is None:
                continue
            comm = stat[stat.index("(") + 1 : stat.rindex(")")]
            fields = stat[stat.rindex(")") + 2 :].split()
            ticks = int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)
            sched = read(f"{base}/schedstat")
            ns = int(sched.split()[0]) if sched else None
            vcs = ncs = 0
            for line in status.splitlines():
                if line.startswith("voluntary_ctxt_switches:"):
                    vcs = int(line.split()[1])
                elif line.startswith("nonvoluntary_ctxt_switches:"):
                    ncs = int(line.split()[1])
            name = comm + (" (main)" if tid == str(pid) else "")
            threads[f"{pid}/{tid}"] = {"process": pcomm, "name": name, "ticks": ticks, "ns": ns,
                                       "vcs": vcs, "ncs": ncs}
    return {"time": time.monotonic(), "root": root, "threads": threads}


def delta(a, b, extra):
    seconds = b["time"] - a["time"]
    rows = {}
    for key, t in b["threads"].items():
        was = a["threads"].get(key, {"ticks": 0, "ns": 0 if t["ns"] is not None else None, "vcs": 0, "ncs": 0})
        # Threads of the player's own process by name; those of its children with the child's.
        name = t["name"] if key.split("/")[0] == str(b["root"]) else f'{t["process"]}:{t["name"]}'
        r = rows.setdefault(name, {"ticks": 0, "ns": 0, "vcs": 0, "ncs": 0})
        r["ticks"] += t["ticks"] - was["ticks"]
        r["ns"] += (t["ns"] or 0) - (was["ns"] or 0)
        r["vcs"] += t["vcs"] - was["vcs"]
        r["ncs"] += t["ncs"] - was["ncs"]
    total_ticks = sum(r["ticks"] for r in rows.values())
    total_ns = sum(r["ns"] for r in rows.values())
    line = dict(extra)
    line.update({
        "seconds": round(seconds, 3),
        "cpu_pct": round(100.0 * total_ticks / TICK / seconds, 3),
        "cpu_pct_ns": round(100.0 * total_ns / 1e9 / seconds, 3),
        "wakeups_per_s": round(sum(r["vcs"] for r in rows.values()) / seconds, 1),
        "threads": {n: {"cpu_pct": round(100.0 * r["ticks"] / TICK / seconds, 3),
                        "cpu_pct_ns": round(100.0 * r["ns"] / 1e9 / seconds, 3),
                        "wakeups_per_s": round(r["vcs"] / seconds, 1),
                        "preempted_per_s": round(r["ncs"] / seconds, 1)}
                    for n, r in rows.items()},
    })
    return line


def table(raw, detail):
    lines = [json.loads(x) for x in open(raw) if x.strip()]
    players, phases, wms = [], ["playing", "playing-minimised", "stopped", "stopped-minimised"], []
    for l in lines:
        for lst, k in ((players, "player"), (phases, "phase"), (wms, "wm")):
            if l[k] not in lst:
                lst.append(l[k])
    out = []
    for wm in wms:
        out.append(f"## X server: {wm}")
        out.append("")
        out.append("% of one core by the scheduler's ns time of the process tree (in brackets by utime+stime "
                   "ticks), min–max over rounds; mean wake-ups/s (voluntary context switches, all threads)")
        out.append("")
        head = f"| {'phase':<20} |" + "".join(f" {p:<32} |" for p in players)
        out.append(head)
        out.append("|" + "-" * 22 + "|" + "".join("-" * 34 + "|" for _ in players))
        ref = {}
        for ph in phases:
            cells = []
            for p in players:
                rs = [l for l in lines if l["wm"] == wm and l["phase"] == ph and l["player"] == p]
                if not rs:
                    cells.append("—")
                    continue
                cpu = [r["cpu_pct_ns"] or r["cpu_pct"] for r in rs]
                tk = [r["cpu_pct"] for r in rs]
                wk = [r["wakeups_per_s"] for r in rs]
                if p == "audacious":
                    ref[ph] = statistics.mean(cpu)
                cells.append(f"{min(cpu):.2f}–{max(cpu):.2f} % ({min(tk):.2f}–{max(tk):.2f}) {statistics.mean(wk):.0f}/s")
            out.append(f"| {ph:<20} |" + "".join(f" {c:<32} |" for c in cells))
        out.append("")
        out.append("Ratio to Audacious (mean CPU, ns figure):")
        for ph in phases:
            if not ref.get(ph):
                continue
            parts = []
            for p in players:
                rs = [l for l in lines if l["wm"] == wm and l["phase"] == ph and l["player"] == p]
                if rs:
                    m = statistics.mean([r["cpu_pct_ns"] or r["cpu_pct"] for r in rs])
                    parts.append(f"{p} {m / ref[ph]:.2f}×")
            out.append(f"  {ph}: " + ", ".join(parts))
        out.append("")
        for p in detail:
            out.append(f"Threads of {p} (mean over rounds: % of a core by ns, wake-ups/s):")
            for ph in phases:
                rs = [l for l in lines if l["wm"] == wm and l["phase"] == ph and l["player"] == p]
                if not rs:
                    continue
                names = []
                for r in rs:
                    names += [n for n in r["threads"] if n not in names]
                cells = []
                for n in names:
                    vals = [r["threads"][n] for r in rs if n in r["threads"]]
                    c = statistics.mean(v["cpu_pct_ns"] for v in vals)
                    w = statistics.mean(v["wakeups_per_s"] for v in vals)
                    if c >= 0.005 or w >= 0.5:
                        cells.append(f"{n} {c:.2f} % {w:.0f}/s")
                out.append(f"  {ph}: " + "; ".join(cells))
            out.append("")
    return "\n".join(out)


def main():
    cmd = sys.argv[1]
    if cmd == "snap":
        json.dump(snap(int(sys.argv[2])), sys.stdout)
    elif cmd == "delta":
        a = json.load(open(sys.argv[2]))
        b = json.load(open(sys.argv[3]))
        extra = dict(kv.split("=", 1) for kv in sys.argv[4:])
        line = delta(a, b, extra)
        print(json.dumps(line))
        print(f'  {line.get("wm", ""):8} {line.get("player", ""):10} {line.get("phase", ""):18} '
              f'round {line.get("round", "")}: {line["cpu_pct_ns"]:.2f} % ({line["cpu_pct"]:.2f}) '
              f'{line["wakeups_per_s"]:.0f} wake-ups/s', file=sys.stderr)
    elif cmd == "table":
        detail = []
        args = sys.argv[3:]
        while args:
            if args[0] == "--threads":
                detail.append(args[1])
                args = args[2:]
            else:
                args = args[1:]
        print(table(sys.argv[2], detail))
    else:
        sys.exit("usage: cpu_probe.py snap PID | delta A B K=V... | table RAW [--threads NAME]")


if __name__ == "__main__":
    main()
