#!/usr/bin/python3
"""Start-up figures of the player that hold on a busy machine, beside the timed ones.

    bench/shell/lean_start.py [-n RUNS] [-o FILE] BUILD_DIR [BUILD_DIR ...]

For each build (BUILD_DIR/src/app/orva3), under one Xvfb server and in fresh private folders:

  messenger   a second start handing "F <mp3>" to a running player: wall time exec -> exit
              (median of RUNS*10 starts), CPU time and page faults (perf stat, when present),
              the libraries it maps and the relocations the loader processed (LD_DEBUG=statistics);
  start       exec -> MapNotify of the main window, warm folders (median of RUNS, mapwatch);
  idle        3 s after the main window: VmRSS, PSS, Private_Dirty, anonymous memory, minor page
              faults so far, libraries mapped, relocations (LD_DEBUG=statistics at exit), and the
              largest resident mappings;
  first sound `orva3 F song.mp3` with no player running: exec -> the first output block in the
              WAV output (median of RUNS).

Load-independent figures (libraries, relocations, page faults, resident memory) are the ones to
compare when the machine is shared; the times are medians in turns between the builds.
"""

import argparse
import collections
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE_SOCKET = "O.R.V.A. 3 PRO"


def sh(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


class Bench:
    def __init__(self, work, display):
        self.work = work
        self.display = display
        self.mapwatch = os.path.join(work, "mapwatch")
        self.mp3 = os.path.join(work, "sine60.mp3")

    def fresh(self, name):
        d = os.path.join(self.work, name)
        shutil.rmtree(d, ignore_errors=True)
        for sub in ("home", "config", "data", "cache", "runtime", "orva3"):
            os.makedirs(os.path.join(d, sub))
        os.chmod(os.path.join(d, "runtime"), 0o700)
        with open(os.path.join(d, "orva3", "orva3.ini"), "wb") as f:
            f.write(b"[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n")
        return d

    def env(self, d, **extra):
        e = {k: v for k, v in os.environ.items()
             if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS")}
        e.update(DISPLAY=self.display, HOME=f"{d}/home", XDG_CONFIG_HOME=f"{d}/config",
                 XDG_DATA_HOME=f"{d}/data", XDG_CACHE_HOME=f"{d}/cache", XDG_RUNTIME_DIR=f"{d}/runtime",
                 ORVA3_HOME=f"{d}/orva3", ORVA3_AUDIO_OUT="null")
        e.update(extra)
        return e

    def mapwatch_line(self, args, env):
        out = subprocess.run([self.mapwatch] + args, env=env, capture_output=True, text=True).stdout
        return dict(kv.split("=", 1) for kv in out.split() if "=" in kv)


def ld_statistics(path):
    """Relocations and loaded objects from an LD_DEBUG=statistics file (the last report)."""
    text = open(path, errors="replace").read() if os.path.exists(path) else ""
    rel = re.findall(r"(?:final )?number of relocations:\s+(\d+)", text)
    rel_cache = re.findall(r"number of relocations from cache:\s+(\d+)", text)
    relative = re.findall(r"number of relative relocations:\s+(\d+)", text)
    return {
        "relocations": int(rel[-1]) if rel else None,
        "from_cache": int(rel_cache[-1]) if rel_cache else None,
        "relative": int(relative[-1]) if relative else None,
    }


def mapped_libraries(pid):
    libs = set()
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            parts = line.split(None, 5)
            if len(parts) == 6 and ".so" in parts[5]:
                libs.add(parts[5].strip())
    return libs


def smaps_by_file(pid):
    """Rss and Private_Dirty (kB) per mapped file ('[heap]', '[anon]' ...)."""
    rss = collections.Counter()
    dirty = collections.Counter()
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                parts = line.split(None, 5)
                name = parts[5].strip() if len(parts) == 6 else "[anon]"
            elif line.startswith("Rss:"):
                rss[name] += int(line.split()[1])
            elif line.startswith("Private_Dirty:"):
                dirty[name] += int(line.split()[1])
    return rss, dirty


def rollup(pid):
    out = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            m = re.match(r"^(\w+):\s+(\d+) kB", line)
            if m:
                out[m.group(1)] = int(m.group(2))
    return out


def minflt(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[7])  # field 10 of stat: minflt


def wait_for(pred, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(0.01)
    return False


def start_player(b, player, d, extra_env=None, stats=None):
    env = b.env(d, **(extra_env or {}))
    if stats:
        env.update(LD_DEBUG="statistics", LD_DEBUG_OUTPUT=stats)
    p = subprocess.Popen([player], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sock = os.path.join(d, "runtime", "orva3", TITLE_SOCKET)
    if not wait_for(lambda: os.path.exists(sock), 20):
        p.kill()
        raise SystemExit(f"{player}: no instance socket")
    return p


def stop(p):
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def messenger(b, player, runs):
    d = b.fresh("messenger")
    p = start_player(b, player, d)
    time.sleep(2)
    env = b.env(d)
    args = [player, "F", b.mp3]
    for _ in range(5):
        subprocess.run(args, env=env)
    times = []
    for _ in range(runs * 10):
        t0 = time.perf_counter()
        subprocess.run(args, env=env)
        times.append((time.perf_counter() - t0) * 1000)
    res = {"wall_ms": statistics.median(times), "wall_min_ms": min(times)}
    if shutil.which("perf"):
        out = subprocess.run(["perf", "stat", "-x,", "-r", "30", "-e", "task-clock,page-faults"] + args,
                             env=env, capture_output=True, text=True).stderr
        for line in out.splitlines():
            f = line.split(",")
            if len(f) > 2 and f[2] == "task-clock":
                res["cpu_ms"] = float(f[0])
            elif len(f) > 2 and f[2] == "page-faults":
                res["faults"] = float(f[0])
    stats = os.path.join(b.work, "messenger-ld")
    for old in [x for x in os.listdir(b.work) if x.startswith("messenger-ld")]:
        os.remove(os.path.join(b.work, old))
    subprocess.run(args, env=dict(env, LD_DEBUG="statistics", LD_DEBUG_OUTPUT=stats))
    files = [os.path.join(b.work, x) for x in os.listdir(b.work) if x.startswith("messenger-ld")]
    res.update(ld_statistics(files[0]) if files else {})
    libs = subprocess.run(args, env=dict(env, LD_DEBUG="files"), capture_output=True, text=True).stderr
    res["libraries"] = len(set(re.findall(r"file=(\S+) \[0\];\s+needed by", libs)))
    stop(p)
    return res


def idle(b, player):
    d = b.fresh("idle")
    stats = os.path.join(b.work, "idle-ld")
    for old in [x for x in os.listdir(b.work) if x.startswith("idle-ld")]:
        os.remove(os.path.join(b.work, old))
    p = start_player(b, player, d, stats=stats)
    time.sleep(4)
    res = {}
    r = rollup(p.pid)
    res.update(rss_kb=r.get("Rss"), pss_kb=r.get("Pss"), private_dirty_kb=r.get("Private_Dirty"),
               anonymous_kb=r.get("Anonymous"), minflt=minflt(p.pid), libraries=len(mapped_libraries(p.pid)))
    rss, dirty = smaps_by_file(p.pid)
    res["top"] = rss.most_common(14)
    res["dirty"] = dirty
    stop(p)
    files = [os.path.join(b.work, x) for x in os.listdir(b.work) if x.startswith("idle-ld")]
    for f in files:
        s = ld_statistics(f)
        if s["relocations"] is not None:
            res.update(s)
    return res


def timed_starts(b, player, runs):
    warm, sound = [], []
    for i in range(runs):
        d = b.fresh(f"start-{i}")
        env = b.env(d)
        b.mapwatch_line(["-n", "O.R.V.A. 3", "--", player], env)  # first run
        line = b.mapwatch_line(["-n", "O.R.V.A. 3", "--", player], env)
        if "named_map_ms" in line:
            warm.append(float(line["named_map_ms"]))
        wav = os.path.join(d, "play.wav")
        line = b.mapwatch_line(["-p", "100", "-w", wav, "-W", "5000", "-n", "O.R.V.A. 3", "--", player, "F", b.mp3],
                               b.env(d, ORVA3_AUDIO_OUT=wav))
        if line.get("play_started") == "1":
            sound.append(float(line["play_start_ms"]))
    return warm, sound


def med(values):
    return f"{statistics.median(values):.1f} ({min(values):.1f}-{max(values):.1f})" if values else "-"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=5)
    ap.add_argument("-o")
    ap.add_argument("builds", nargs="+")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="orva3-lean-")
    xvfb = None
    try:
        sh(["gcc", "-O2", "-o", os.path.join(work, "mapwatch"), os.path.join(HERE, "mapwatch.c"), "-lX11"])
        sh(["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=60:sample_rate=44100", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k",
            os.path.join(work, "sine60.mp3")])
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                                 "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        display = ":" + os.read(r, 32).decode().strip()
        b = Bench(work, display)
        players = {build: os.path.join(build, "src", "app", "orva3") for build in a.builds}
        results = {build: {"warm": [], "sound": []} for build in a.builds}
        for build, player in players.items():
            results[build]["messenger"] = messenger(b, player, a.n)
            results[build]["idle"] = idle(b, player)
        for _ in range(a.n):  # the builds take turns, so a change of load touches them alike
            for build, player in players.items():
                warm, sound = timed_starts(b, player, 1)
                results[build]["warm"] += warm
                results[build]["sound"] += sound
        out = [f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, load {open('/proc/loadavg').read().split()[:3]}, "
               f"{a.n} runs"]
        for build in a.builds:
            res = results[build]
            m, i = res["messenger"], res["idle"]
            out.append(f"\n== {build}")
            out.append(f"messenger: wall {m['wall_ms']:.1f} ms median (min {m['wall_min_ms']:.1f}), "
                       f"cpu {m.get('cpu_ms', float('nan')):.1f} ms, page faults {m.get('faults', 0):.0f}, "
                       f"libraries {m['libraries']}, relocations {m.get('relocations')} "
                       f"(+{m.get('relative')} relative)")
            out.append(f"start -> main window, warm: {med(res['warm'])} ms;  `orva3 F song.mp3` -> first block: "
                       f"{med(res['sound'])} ms")
            out.append(f"idle: Rss {i['rss_kb'] / 1024:.1f} MB, Pss {i['pss_kb'] / 1024:.1f} MB, Private_Dirty "
                       f"{i['private_dirty_kb'] / 1024:.1f} MB, anonymous {i['anonymous_kb'] / 1024:.1f} MB, "
                       f"minflt {i['minflt']}, libraries {i['libraries']}, relocations {i.get('relocations')} "
                       f"(+{i.get('relative')} relative at exec)")
            out.append("  largest resident mappings (kB Rss / Private_Dirty):")
            for name, kb in i["top"]:
                out.append(f"    {kb:7d} / {i['dirty'][name]:7d}  {name}")
        text = "\n".join(out) + "\n"
        print(text, end="")
        if a.o:
            with open(a.o, "a") as f:
                f.write(text)
    finally:
        if xvfb:
            xvfb.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
