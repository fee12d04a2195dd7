#!/usr/bin/env bash
# CPU used by the player while it plays an MP3 and while it sits stopped, side by side with
# Audacious, Qmmp and mpv (CLI), all playing into a private PulseAudio server's null sink, the
# GUI players on Xvfb (bare, and under openbox).
#
#   bench/shell/cpu.sh [-r ROUNDS] [-p SECONDS] [-s SECONDS] [-m SECONDS] [-w "bare openbox"]
#                      [-P "orva3 orva3-novis audacious qmmp mpv"] [-k] [BUILD_DIR]
#
# BUILD_DIR defaults to build/ (or $ORVA3_BUILD_DIR); the player is BUILD_DIR/src/app/orva3.
# -r rounds (default 2), -p seconds measured while playing (default 30), -s seconds measured
# stopped (default 20), -m seconds measured minimised (default 15; under openbox only: without a
# window manager nothing minimises), -w the X set-ups, -P the players, -k keep the work folder.
#
# Each player gets an MP3 (192 kbps, pink noise, lame) of 3 + p + m + 3 seconds and fresh
# HOME/XDG folders, and is started with it as argument. Phases, one after another in one run:
#   playing            p seconds from 3 s after the start, windows shown;
#   playing-minimised  m seconds with every window of the player minimised (openbox);
#   stopped            s seconds after the file ended (the player stops at the end of its
#                      one-entry list), windows shown again; mpv leaves at the end (no row);
#   stopped-minimised  m seconds, windows minimised (openbox).
# Each phase counts utime+stime (and the scheduler's nanosecond time where the kernel keeps it)
# and the voluntary context switches (wake-ups) of every thread of the process tree from /proc
# (cpu_probe.py). CPU time of a process depends little on the machine's load; wake-ups not at
# all. Players take turns within a round. The table goes to stdout and bench/results/cpu.txt.
#
# Peers come from Debian; missing ones (and Xvfb, openbox, pulseaudio, lame, xdotool) are
# installed with apt-get when running as root, as window.sh does.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/bench/shell"
rounds=2
play_s=30
stop_s=20
min_s=15
wms="bare openbox"
players="orva3 orva3-novis audacious qmmp mpv"
keep=0
while getopts "r:p:s:m:w:P:k" opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    p) play_s=$OPTARG ;;
    s) stop_s=$OPTARG ;;
    m) min_s=$OPTARG ;;
    w) wms=$OPTARG ;;
    P) players=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="${1:-$root/${ORVA3_BUILD_DIR:-build}}"
player="$build/src/app/orva3"
[[ " $players " != *" orva3"* || -x $player ]] || { echo "cpu: no player at $player" >&2; exit 2; }

need=()
command -v Xvfb > /dev/null || need+=(xvfb)
command -v xdotool > /dev/null || need+=(xdotool)
command -v pulseaudio > /dev/null || need+=(pulseaudio)
command -v pactl > /dev/null || need+=(pulseaudio-utils)
command -v lame > /dev/null || need+=(lame)
command -v ffmpeg > /dev/null || need+=(ffmpeg)
[[ " $wms " != *" openbox "* ]] || command -v openbox > /dev/null || need+=(openbox)
[[ " $players " != *" audacious "* ]] || command -v audacious > /dev/null || need+=(audacious)
[[ " $players " != *" qmmp "* ]] || command -v qmmp > /dev/null || need+=(qmmp)
[[ " $players " != *" mpv "* ]] || command -v mpv > /dev/null || need+=(mpv)
if ((${#need[@]})); then
  echo "cpu: installing ${need[*]}" >&2
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${need[@]}" >&2
fi

work=$(mktemp -d /tmp/orva3-cpu-XXXXXX)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  if ((keep)); then echo "cpu: work folder kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# --- the MP3 --------------------------------------------------------------------------------
seconds=$((3 + play_s + min_s + 3))
mp3="$work/pink.mp3"
ffmpeg -nostdin -y -loglevel error -f lavfi -i "anoisesrc=d=$seconds:c=pink:r=44100:a=0.2" -ac 2 "$work/pink.wav"
lame --quiet -b 192 "$work/pink.wav" "$mp3"
rm -f "$work/pink.wav"

# --- a private PulseAudio server with a null sink --------------------------------------------
mkdir -p "$work/pulse/runtime" "$work/pulse/home"
cat > "$work/pulse/default.pa" << EOF
load-module module-null-sink sink_name=nullsink rate=44100
set-default-sink nullsink
load-module module-native-protocol-unix socket=$work/pulse/runtime/native auth-anonymous=1
EOF
HOME="$work/pulse/home" XDG_RUNTIME_DIR="$work/pulse/runtime" PULSE_RUNTIME_PATH="$work/pulse/runtime" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  -F "$work/pulse/default.pa" > "$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$work/pulse/runtime/native"
for _ in $(seq 100); do pactl info > /dev/null 2>&1 && break; sleep 0.05; done
pactl info > /dev/null || { echo "cpu: PulseAudio did not start" >&2; exit 1; }

probe() { /usr/bin/python3 "$here/cpu_probe.py" "$@"; }
raw="$work/raw.jsonl"
: > "$raw"

fresh_home() {
  rm -rf "$1"
  mkdir -p "$1"/{home,config,data,cache,runtime,orva3}
  chmod 700 "$1/runtime"
}
# orva3: the settings a first start makes from the shipped template (the built-in visualisation
# on), past the first-start window; orva3-novis: only the first-start flags, as window.sh writes
# them (no visualisation chosen). Both with AutoTrack off: the player otherwise starts its
# one-entry list over at the end (the peers stop there), and the stopped phase would play.
setup_orva3() {
  { sed 's/^\[MAIN\]\r\{0,1\}$/[MAIN]\r\nAutoTrack=0\r/' "$root/resources/settings/orva3.ini.template"
    printf '\r\n[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n'; } > "$1/orva3/orva3.ini"
}
setup_orva3_novis() { printf '[MAIN]\r\nAutoTrack=0\r\n[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n' > "$1/orva3/orva3.ini"; }
setup_audacious() {
  mkdir -p "$1/config/audacious"
  printf 'format 11\noutput /usr/lib/x86_64-linux-gnu/audacious/Output/pulse_audio.so\nstamp 1\nversion 48\nflags 0\nname PulseAudio Output\ndomain audacious-plugins\npriority 8\nabout 1\nconfig 0\nenabled 1\n' \
    > "$1/config/audacious/plugin-registry"
}
setup_qmmp() {
  mkdir -p "$1/home/.qmmp"
  printf '[Output]\ncurrent_plugin=pulseaudio\n' > "$1/home/.qmmp/qmmprc"
}

# measure PID SECONDS PLAYER PHASE ROUND WM: one phase's figures into the raw file.
measure() {
  local pid=$1 s=$2
  probe snap "$pid" > "$work/a.json"
  sleep "$s"
  probe snap "$pid" > "$work/b.json"
  kill -0 "$pid" 2> /dev/null || { echo "cpu: $3 left during $4" >&2; return; }
  probe delta "$work/a.json" "$work/b.json" player="$3" phase="$4" round="$5" wm="$6" >> "$raw"
}

windows_of() { xdotool search --all --pid "$1" --onlyvisible --name '.' 2> /dev/null || true; }
minimise() {
  local w
  for w in $(windows_of "$1"); do xdotool windowminimize "$w" 2> /dev/null || true; done
}
restore() {
  local w
  for w in $(xdotool search --all --pid "$1" --name '.' 2> /dev/null); do
    xdotool windowmap "$w" 2> /dev/null || true
  done
  # Mapped again, the window manager shows them (openbox de-iconifies a window on its map).
  sleep 0.5
}

# one_player NAME ROUND WM
one_player() {
  local name=$1 round=$2 wm=$3 dir="$work/run-$1-$2-$3" cmd=()
  fresh_home "$dir"
  case $name in
    orva3) setup_orva3 "$dir"; cmd=("$player" F "$mp3") ;;
    orva3-novis) setup_orva3_novis "$dir"; cmd=("$player" F "$mp3") ;;
    audacious) setup_audacious "$dir"; cmd=(/usr/bin/audacious "$mp3") ;;
    qmmp) setup_qmmp "$dir"; cmd=(/usr/bin/qmmp "$mp3") ;;
    mpv) cmd=(/usr/bin/mpv --no-terminal --no-video --ao=pulse "$mp3") ;;
  esac
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u SESSION_MANAGER -u DBUS_SESSION_BUS_ADDRESS \
    -u SDL_AUDIODRIVER -u ORVA3_AUDIO_OUT \
    DISPLAY="$display" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
    XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/runtime" ORVA3_HOME="$dir/orva3" \
    "${cmd[@]}" > "$dir/log.txt" 2>&1 &
  local pid=$!
  local start=$SECONDS
  sleep 3
  measure "$pid" "$play_s" "$name" playing "$round" "$wm"
  if [[ $wm == openbox && $name != mpv ]]; then
    minimise "$pid"
    sleep 1
    measure "$pid" "$((min_s - 2))" "$name" playing-minimised "$round" "$wm"
    restore "$pid"
  fi
  # Wait for the end of the file and a little more.
  local left=$((seconds + 2 - (SECONDS - start)))
  ((left > 0)) && sleep "$left"
  if [[ $name != mpv ]]; then
    measure "$pid" "$stop_s" "$name" stopped "$round" "$wm"
    if [[ $wm == openbox ]]; then
      minimise "$pid"
      sleep 1
      measure "$pid" "$min_s" "$name" stopped-minimised "$round" "$wm"
    fi
  fi
  kill "$pid" 2> /dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for wm in $wms; do
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
  xpid=$!
  exec 3>&-
  pids+=("$xpid")
  for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.025; done
  display=":$(head -1 "$work/display")"
  wmpid=""
  if [[ $wm == openbox ]]; then
    DISPLAY="$display" HOME="$work/pulse/home" openbox > "$work/openbox.log" 2>&1 &
    wmpid=$!
    pids+=("$wmpid")
    sleep 1
  fi
  for r in $(seq "$rounds"); do
    echo "== $wm, round $r of $rounds" >&2
    for p in $players; do one_player "$p" "$r" "$wm"; done
  done
  [[ -z $wmpid ]] || kill "$wmpid" 2> /dev/null || true
  kill "$xpid" 2> /dev/null || true
  wait "$xpid" 2> /dev/null || true
  : > "$work/display"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" 2> /dev/null || true)
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2> /dev/null || true)
rev=$(git -C "${source_dir:-$root}" rev-parse --short HEAD 2> /dev/null || echo "?")
mkdir -p "$root/bench/results"
{
  echo "# CPU while playing and stopped ($(date -u '+%Y-%m-%d %H:%M UTC'))"
  echo
  echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load average before: $load_before; after: $load_after"
  echo "Player: $player (${build_type:-?}, sources at $rev); peers: audacious $(dpkg-query -W -f '${Version}' audacious 2> /dev/null || echo -), qmmp $(dpkg-query -W -f '${Version}' qmmp 2> /dev/null || echo -), mpv $(dpkg-query -W -f '${Version}' mpv 2> /dev/null || echo -)"
  echo "Rounds: $rounds; playing ${play_s} s, stopped ${stop_s} s, minimised ${min_s} s; 192 kbps MP3 into a PulseAudio null sink"
  echo
  probe table "$raw" --threads orva3 --threads orva3-novis
} | tee "$root/bench/results/cpu.txt"
cp "$raw" "$root/bench/results/cpu-raw.jsonl"
