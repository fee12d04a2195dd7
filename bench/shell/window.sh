#!/usr/bin/env bash
# Start-to-window time and resident memory of the player, side by side with a bare Qt 6 window
# and two peer players from Debian (Audacious, Qmmp), all under one Xvfb server started here.
#
#   bench/shell/window.sh [-n RUNS] [-k] [BUILD_DIR]
#
# BUILD_DIR defaults to build/ (or $ORVA3_BUILD_DIR) like scripts/run.sh; the player is
# BUILD_DIR/src/app/orva3, started the way run.sh's last line starts it (exec with a display).
# -n: runs per subject (default 10). -k: keep the work folder (raw lines, logs).
#
# Each run of a subject gets fresh HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
# XDG_RUNTIME_DIR (and ORVA3_HOME) folders:
#   first  - a start in the fresh folders (the page cache stays warm after the first run: this
#            script drops nothing it cannot drop for every subject alike);
#   warm   - a second start in the same folders;
#   play   - a third start in the same folders with a 60 s MP3 as argument.
# Times are exec -> MapNotify of the first top-level window on the root (mapwatch.c); for the
# player also exec -> MapNotify of its main window (row "orva3 main window").
# Memory is VmRSS and PSS (smaps_rollup) of the process tree 3 s after the map (idle) and
# 5 s into playing. The player's settings file is pre-written with [SYSTEM] FIRST=0 and LOGO=0
# so the first window is the main window, not the about box or the splash; the row
# "orva3 true first" starts without a settings file and times the about box instead.
# The table goes to stdout and to bench/results/window.txt.
#
# Profiling (not part of this script): apply window-marks.patch to a private copy of the
# sources, build orva3 from it, start it under mapwatch (mapwatch -l run.err -- orva3 > run.line)
# and read the per-step time line with window_marks.py run.line run.err ...
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/bench/shell"
runs=10
keep=0
while getopts "n:k" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    k) keep=1 ;;
    *) echo "usage: $0 [-n RUNS] [-k] [BUILD_DIR]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="${1:-$root/${ORVA3_BUILD_DIR:-build}}"
player="$build/src/app/orva3"
[[ -x $player ]] || { echo "window: no player at $player (build the orva3 target)" >&2; exit 2; }

# --- install step: only what this benchmark needs and is missing ---------------------------
need=()
command -v Xvfb > /dev/null || need+=(xvfb)
command -v ffmpeg > /dev/null || need+=(ffmpeg)
command -v gcc > /dev/null || need+=(gcc)
[[ -f /usr/include/X11/Xlib.h ]] || need+=(libx11-dev)
pkg-config --exists Qt6Widgets 2> /dev/null || need+=(qt6-base-dev pkg-config)
command -v audacious > /dev/null || need+=(audacious)
command -v qmmp > /dev/null || need+=(qmmp)
if ((${#need[@]})); then
  echo "window: installing ${need[*]}" >&2
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${need[@]}" >&2
fi

work=$(mktemp -d /tmp/orva3-window-XXXXXX)
xpid=""
cleanup() {
  if [[ -n $xpid ]]; then kill "$xpid" 2> /dev/null || true; fi
  if ((keep)); then echo "window: work folder kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# --- helpers -------------------------------------------------------------------------------
gcc -O2 -Wall -Wextra -o "$work/mapwatch" "$here/mapwatch.c" -lX11
# shellcheck disable=SC2046
g++ -O2 -std=c++20 -fPIC -o "$work/bareqt" "$here/bareqt.cpp" $(pkg-config --cflags --libs Qt6Widgets)
mp3="$work/sine60.mp3"
ffmpeg -nostdin -y -loglevel error -f lavfi -i "sine=frequency=440:duration=60:sample_rate=44100" \
  -ac 2 -c:a libmp3lame -b:a 192k "$mp3"

# --- one X server for every start ----------------------------------------------------------
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.025; done
[[ -s $work/display ]] || { echo "window: Xvfb did not start" >&2; exit 1; }
display=":$(head -1 "$work/display")"

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" 2> /dev/null || true)
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2> /dev/null || true)
source_rev=$(git -C "${source_dir:-$root}" rev-parse --short HEAD 2> /dev/null || echo "not a git tree")
build_info="${build_type:-unknown build type}, sources ${source_dir:-?} at $source_rev"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
raw="$work/raw.txt"
: > "$raw"

# fresh_home DIR: the isolated folders of one run.
fresh_home() {
  rm -rf "$1"
  mkdir -p "$1"/{home,config,data,cache,runtime,orva3}
  chmod 700 "$1/runtime"
}

# start SUBJECT PHASE RUN DIR [mapwatch options] -- PROGRAM ARGS: one measured start.
start() {
  local subject=$1 phase=$2 run=$3 dir=$4
  shift 4
  local line
  line=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u SESSION_MANAGER -u DBUS_SESSION_BUS_ADDRESS \
    DISPLAY="$display" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
    XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/runtime" ORVA3_HOME="$dir/orva3" \
    "${extra_env[@]}" "$work/mapwatch" -l "$dir/log-$phase.txt" "$@" || true)
  echo "subject=$subject phase=$phase run=$run $line" >> "$raw"
  printf '  %-22s %-6s run %2d: %s\n' "$subject" "$phase" "$run" "$line" >&2
}

orva3_settings() {
  printf '[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n' > "$1/orva3/orva3.ini"
}

# Audacious picks the first enabled output plugin from its registry; one entry enabling SDL
# output (to SDL's dummy driver, paced in real time) leaves the rest of the first-run plugin
# scan as it is.
audacious_settings() {
  mkdir -p "$1/config/audacious"
  printf 'format 11\noutput /usr/lib/x86_64-linux-gnu/audacious/Output/sdlout.so\nstamp 1\nversion 48\nflags 0\nname SDL Output\ndomain audacious-plugins\npriority 9\nabout 1\nconfig 0\nenabled 1\n' \
    > "$1/config/audacious/plugin-registry"
}

qmmp_settings() {
  mkdir -p "$1/home/.qmmp"
  printf '[Output]\ncurrent_plugin=null\n' > "$1/home/.qmmp/qmmprc"
}

# one_run NAME RUN SETUP PLAY PHASES PROGRAM ARGS: the starts of one program in fresh folders.
# SETUP (or -) prepares the folders. PLAY: - (none), peer (the MP3 as argument; playing counts
# from the map) or orva3 ("F" and the MP3; playing counts from the first block in the WAV
# output). PHASES: "first warm" or "first".
one_run() {
  local name=$1 i=$2 setup=$3 play=$4 phases=$5
  shift 5
  local dir="$work/run-$name-$i" phase
  fresh_home "$dir"
  [[ $setup == - ]] || "$setup" "$dir"
  # The player's windows map one after another; its main window is the one titled
  # "O.R.V.A. 3" and idle and playing count from it.
  local named=()
  [[ $name == orva3 || $name == orva3-sdl-dummy ]] && named=(-n "O.R.V.A. 3")
  for phase in $phases; do
    if [[ $name == orva3-true-first ]]; then
      start "$name" "$phase" "$i" "$dir" -- "$@"
    else
      start "$name" "$phase" "$i" "$dir" -i 3000 "${named[@]}" -- "$@"
    fi
  done
  case $play in
    peer) start "$name" play "$i" "$dir" -p 5000 -- "$@" "$mp3" ;;
    orva3)
      local saved=("${extra_env[@]}")
      extra_env=("${extra_env[@]}" ORVA3_AUDIO_OUT="$dir/play.wav")
      start "$name" play "$i" "$dir" -p 5000 -w "$dir/play.wav" -W 5000 "${named[@]}" -- "$@" F "$mp3"
      extra_env=("${saved[@]}")
      ;;
  esac
}

# Subjects take turns within each round so a change of machine load touches them alike.
for i in $(seq "$runs"); do
  echo "== round $i of $runs" >&2
  extra_env=()
  one_run bare-qt6 "$i" - - "first warm" "$work/bareqt"
  # The player: idle starts send audio to the null output; the play start writes a WAV file
  # (paced in real time) whose first block marks the start of playing.
  extra_env=(ORVA3_AUDIO_OUT=null)
  one_run orva3 "$i" orva3_settings orva3 "first warm" "$player"
  # The same with SDL told to use its dummy driver: what probing for a sound device costs on
  # a machine without one (like this one).
  extra_env=(ORVA3_AUDIO_OUT=null SDL_AUDIODRIVER=dummy)
  one_run orva3-sdl-dummy "$i" orva3_settings - "first warm" "$player"
  # A real first run: no settings file, the about box is the first window.
  extra_env=(ORVA3_AUDIO_OUT=null)
  one_run orva3-true-first "$i" - - "first" "$player"
  extra_env=(SDL_AUDIODRIVER=dummy)
  one_run audacious "$i" audacious_settings peer "first warm" /usr/bin/audacious
  extra_env=()
  one_run qmmp "$i" qmmp_settings peer "first warm" /usr/bin/qmmp
done

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
mkdir -p "$root/bench/results"
/usr/bin/python3 "$here/window_table.py" "$raw" \
  --date "$(date -u '+%Y-%m-%d %H:%M UTC')" \
  --machine "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(uname -r)" \
  --load "load average before: $load_before; after: $load_after" \
  --runs "$runs" --player "$player ($build_info)" \
  --peers "audacious $(dpkg-query -W -f '${Version}' audacious 2> /dev/null), qmmp $(dpkg-query -W -f '${Version}' qmmp 2> /dev/null)" \
  | tee "$root/bench/results/window.txt"
