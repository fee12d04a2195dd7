#!/usr/bin/env bash
# Start-up timings of the whole program, in a sandbox of its own:
#  1. a messenger start (exec -> exit) while a player runs, with hyperfine;
#  2. exec -> the player's message loop running (its own command line drained), median of runs.
# Usage: bench/shell/startup.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
player="$build/src/app/orva3"
sandbox=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; wait "${pid:-}" 2>/dev/null || true; rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/run" "$sandbox/config"
chmod 700 "$sandbox/run"
printf '[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n' > "$sandbox/home/orva3.ini"
export ORVA3_HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/run" XDG_CONFIG_HOME="$sandbox/config"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} SDL_AUDIODRIVER=dummy

echo "== exec -> message loop running (player's own line drained), 15 runs"
/usr/bin/python3 - "$player" "$sandbox" <<'PY'
import os, statistics, subprocess, sys, time
player, sandbox = sys.argv[1], sys.argv[2]
times = []
for i in range(15):
    log = os.path.join(sandbox, f"loop{i}.log")
    env = dict(os.environ, ORVA3_COMMAND_LOG=log)
    t0 = time.perf_counter()
    p = subprocess.Popen([player, "F", f"/bench/{i}.mp3"], env=env, stderr=subprocess.DEVNULL)
    while not (os.path.exists(log) and b"addFiles" in open(log, "rb").read()):
        if time.perf_counter() - t0 > 10:
            sys.exit("player did not come up")
        time.sleep(0.0005)
    times.append((time.perf_counter() - t0) * 1000)
    p.terminate(); p.wait()
print(f"median {statistics.median(times):.1f} ms, min {min(times):.1f} ms, max {max(times):.1f} ms")
PY

echo "== messenger start (exec -> exit) while a player runs"
ORVA3_COMMAND_LOG="$sandbox/messenger.log" "$player" 2>/dev/null &
pid=$!
for _ in $(seq 100); do [[ -S "$sandbox/run/orva3/O.R.V.A. 3 PRO" ]] && break; sleep 0.05; done
hyperfine -N --warmup 5 --runs 100 "$player F /bench/messenger.mp3"
