#!/usr/bin/env bash
# The context-menu helper against its floors, in a sandbox of its own, with one player running:
#   - 200 starts of /bin/true, one after another (the cost of a process start);
#   - 200 messenger starts "orva3 F <file>", one after another (what a file manager would do
#     starting the player once per file: the floor of handing 200 files over);
#   - one "orva3-menu play <200 files>" (the per-file test, then one messenger per file).
# Prints wall times, the per-file cost and the ratio to the messenger floor (goal: at most 1.5).
# Each subject is run RUNS times (default 3) and the median is shown.
# Usage: bench/menu/menu_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/${ORVA3_BUILD_DIR:-build}}"
runs="${2:-3}"
player="$build/src/app/orva3"
helper="$build/src/app/orva3-menu"
for f in "$player" "$helper"; do
  [[ -x $f ]] || { echo "menu_bench: no $f (build the orva3 and orva3-menu targets)" >&2; exit 2; }
done
sandbox=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; wait "${pid:-}" 2>/dev/null || true; rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/run" "$sandbox/config" "$sandbox/data" "$sandbox/music"
chmod 700 "$sandbox/run"
printf '[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n' > "$sandbox/home/orva3.ini"
export ORVA3_HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/run" XDG_CONFIG_HOME="$sandbox/config"
export XDG_DATA_HOME="$sandbox/data" QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export SDL_AUDIODRIVER=dummy ORVA3_AUDIO_OUT=null ORVA3_COMMAND_LOG="$sandbox/commands.log"

# The extension lists a player leaves when it ends (it writes them on its way out), and the
# registry values it writes when it starts.
printf '[PLAYABLE]\r\nAudio=*.wav;*.mp3;\r\nVideo=*.avi;\r\nplaylist=*.pls;\r\n[ENCODER]\r\nReaded=*.wav;\r\n' \
  > "$sandbox/home/orva3_shell.ini"
"$player" 2>/dev/null &
pid=$!
for _ in $(seq 200); do [[ -S "$sandbox/run/orva3/O.R.V.A. 3 PRO" ]] && break; sleep 0.05; done
[[ -S "$sandbox/run/orva3/O.R.V.A. 3 PRO" ]] || { echo "menu_bench: the player did not come up" >&2; exit 1; }
sleep 1

/usr/bin/python3 - "$player" "$helper" "$sandbox" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
player, helper, sandbox, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
# 200 short silent WAV files (what the player adds must open without an error box).
frames = 4410
header = (b"RIFF" + (36 + frames * 4).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little")
          + (1).to_bytes(2, "little") + (2).to_bytes(2, "little") + (44100).to_bytes(4, "little")
          + (44100 * 4).to_bytes(4, "little") + (4).to_bytes(2, "little") + (16).to_bytes(2, "little")
          + b"data" + (frames * 4).to_bytes(4, "little"))
files = []
for i in range(200):
    path = os.path.join(sandbox, "music", f"track {i:03}.wav")
    with open(path, "wb") as f:
        f.write(header + bytes(frames * 4))
    files.append(path)
quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
log = os.path.join(sandbox, "commands.log")

def added():
    try:
        with open(log, "rb") as f:
            return sum(1 for line in f if line.startswith(b"addFiles "))
    except FileNotFoundError:
        return 0

def settle(count):
    """Waits until the player has taken count files in all, so runs do not overlap."""
    deadline = time.time() + 30
    while added() < count:
        if time.time() > deadline:
            sys.exit(f"the player took {added()} files, expected {count}")
        time.sleep(0.05)

def true_starts():
    for _ in files:
        subprocess.run(["/bin/true"], **quiet)

def messengers():
    for f in files:
        subprocess.run([player, "F", f], check=True, **quiet)

def menu():
    subprocess.run([helper, "play"] + files, check=True, **quiet)

subjects = [("200 x /bin/true", true_starts, False), ("200 x orva3 F <file>", messengers, True),
            ("orva3-menu play <200 files>", menu, True)]
results = {}
expected = added()
for _ in range(runs):
    for name, run, hands_over in subjects:
        t0 = time.perf_counter()
        run()
        results.setdefault(name, []).append(time.perf_counter() - t0)
        if hands_over:
            expected += len(files)
            settle(expected)
floor = statistics.median(results["200 x orva3 F <file>"])
print(f"{'subject':32} {'median s':>9} {'ms/file':>8} {'x messenger':>12}  (runs: {runs})")
for name, _, _ in subjects:
    m = statistics.median(results[name])
    print(f"{name:32} {m:9.3f} {m * 1000 / len(files):8.2f} {m / floor:12.2f}")
PY
