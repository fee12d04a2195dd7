#!/usr/bin/env bash
# A soak of the real player: N minutes of use the way a person and a desktop use it, on a private
# virtual display, a private sound server and private homes, sampling the player's memory,
# descriptors and threads every 10 s.
#   bench/soak/soak.sh --minutes N [BUILD_DIR]        (default BUILD_DIR: build/ of this tree)
#
# Every minute, in 5-second steps (each step is one hand-over from a second start, as a file
# manager or a shell would do it):
#   0 s  the playlist is cleared (Ctrl+C in the playlist window, "Удалить все"), then a folder of
#        5,000 files (hard links of one MP3) is handed over and scanned
#   5 s  an MP3;  10 s  the local radio stream (MP3 with ICY metadata; it drops after 6 s of
#        each connection and refuses connections for 3 s after a drop);  15 s  a WAV to the
#        converter ("E"), which opens;  20 s  the converter is closed (Alt+F4) and a folder of
#        mixed files is handed over;  25 s  Ogg Vorbis;  30 s  a damaged file (its message box
#        is closed);  35 s  FLAC;  40 s  Opus;  45 s  M4A;  50 s  a short video;  55 s  a MOD
#   every 10 s  the skin switches between the built-in and the example package ("S" hand-over)
#   every 20 s  the equalizer window opens (Alt+E), the equalizer is switched, a band moved, the
#        effect changed, switched and its first value moved; 10 s later it is closed (Alt+E)
#   25 s / 45 s  the media library is opened / closed (Alt+M)
# Message boxes that come up are closed with Return. A player that dies counts as a crash: its
# log is kept (crash-K.log) and it is started again.
#
# The last line of the output is
#   soak: N min, RSS start A MB end B MB, fds start C end D, threads start E end F, crashes K
# where "start" is the sample at minute 5 when N >= 10, else the sample at the end of the first
# minute (60 s), and "end" is the sample at N minutes; all samples are in samples.csv of the
# work folder (which the script names). The exit status is non-zero when the player crashed.
#
# Sound goes to a null sink of a private PulseAudio server (SDL's pulseaudio driver); when that
# server cannot start, SDL's disk driver writes to /dev/null instead (with a warning).
# Needs: Xvfb, xdotool, xprop, ffmpeg, pulseaudio + pactl, dbus-daemon, /usr/bin/python3.
set -u
minutes=
build=
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) minutes=${2:-}; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
[[ $minutes =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 --minutes N [BUILD_DIR]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${build:-$root/build}
orva3=$build/src/app/orva3
skin_a=$build/src/skins/engine/defaultskin/default.o3sp
skin_b=$build/skins/Aurora.o3sp
for f in "$orva3" "$skin_a" "$skin_b"; do [ -e "$f" ] || { echo "soak: $f missing (build first)"; exit 2; }; done
for t in Xvfb xdotool xprop ffmpeg pulseaudio pactl dbus-daemon; do
  command -v $t >/dev/null || { echo "soak: $t missing"; exit 2; }
done

w=$(mktemp -d /tmp/orva3-soak.XXXXXX)
m=$w/music
export HOME=$w/home ORVA3_HOME=$w/home/orva3 XDG_CONFIG_HOME=$w/config XDG_DATA_HOME=$w/data \
  XDG_CACHE_HOME=$w/cache XDG_RUNTIME_DIR=$w/run
mkdir -p "$ORVA3_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$m/mixed" "$m/tree"
chmod 700 "$XDG_RUNTIME_DIR"
# A user who lets folder hand-overs find audio and video files (both are off in a fresh install).
printf '[SYSTEM]\nFIRST=0\nLOGO=0\n[MAIN]\nScanAudio=1\nScanVideo=1\n' > "$ORVA3_HOME/orva3.ini"
echo "soak: work folder $w"

# ---- media
enc() { ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=$2:duration=${3:-30}" -ac 2 "${@:4}" "$1"; }
enc "$m/mixed/song.mp3" 440 30 -c:a libmp3lame -b:a 128k
enc "$m/mixed/song.ogg" 494 30 -c:a libvorbis
enc "$m/mixed/song.flac" 523 30 -c:a flac
enc "$m/mixed/song.opus" 587 30 -c:a libopus
enc "$m/mixed/song.m4a" 659 30 -c:a aac
enc "$m/mixed/song.wav" 698 30 -c:a pcm_s16le
enc "$m/radio.mp3" 330 20 -c:a libmp3lame -b:a 128k -ar 44100
enc "$m/short.mp3" 880 3 -c:a libmp3lame
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=15:duration=10 -f lavfi \
  -i sine=frequency=784:duration=10 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$m/mixed/clip.mp4"
head -c 60000 /dev/urandom > "$m/damaged.mp3"
/usr/bin/python3 - "$m/mixed/song.mod" <<'PY'
# A 4-channel ProTracker module: one looped square-wave sample, a rising line of notes.
import struct, sys
sample = bytes([0x60] * 16 + [0xA0] * 16) * 32
head = b"soak".ljust(20, b"\0")
head += b"square".ljust(22, b"\0") + struct.pack(">HBBHH", len(sample) // 2, 0, 64, 0, len(sample) // 2)
head += (b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)) * 30
head += bytes([4, 127]) + bytes(128) + b"M.K."
periods = [428, 381, 339, 320, 285, 254, 226, 214]
# A note on every other row of channel 1: sample 1 (its low nibble sits in byte 2), no effect.
rows = b"".join((bytes([periods[r // 2 % 8] >> 8, periods[r // 2 % 8] & 0xFF, 0x10, 0]) if r % 2 == 0
                 else bytes(4)) + bytes(12) for r in range(64))
open(sys.argv[1], "wb").write(head + rows + sample)
PY
for i in $(seq 1 5000); do d="$m/tree/d$((i / 100))"; [ -d "$d" ] || mkdir "$d"; ln "$m/short.mp3" "$d/t$i.mp3"; done

# ---- display, session bus, sound server, radio
Xvfb -displayfd 3 -screen 0 1280x800x24 3>"$w/display" >/dev/null 2>&1 & xvfb=$!
for _ in $(seq 50); do [ -s "$w/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$w/display")
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$w/dbus.addr" 4>"$w/dbus.pid"
export DBUS_SESSION_BUS_ADDRESS=$(cat "$w/dbus.addr")
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  -L "module-native-protocol-unix auth-anonymous=1" -L "module-null-sink sink_name=soak" >"$w/pulse.log" 2>&1 & pulse=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
if pactl set-default-sink soak 2>/dev/null; then
  export SDL_AUDIODRIVER=pulseaudio
else
  echo "soak: warning: PulseAudio did not start (see $w/pulse.log); sound goes to SDL's disk driver"
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
fi
/usr/bin/python3 - "$m/radio.mp3" "$w/radio.port" >"$w/radio.log" 2>&1 <<'PY' & radio=$!
# MP3 at its own pace with ICY metadata; each connection drops after 6 s, then 3 s of refusals.
import http.server, sys, time, threading
data = open(sys.argv[1], "rb").read()
rate, metaint, down_until, lock = 16000, 8192, [0.0], threading.Lock()
class Radio(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    def log_message(self, *a): pass
    def do_GET(self):
        if time.monotonic() < down_until[0]:
            self.send_error(503); return
        icy = self.headers.get("Icy-MetaData") == "1"
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg"); self.send_header("icy-name", "Soak Radio")
        if icy: self.send_header("icy-metaint", str(metaint))
        self.end_headers()
        start, sent, pos, n = time.monotonic(), 0, 0, 0
        try:
            while time.monotonic() - start < 6:
                chunk = data[pos:pos + metaint] if icy else data[pos:pos + 4096]
                pos = (pos + len(chunk)) % len(data)
                out = chunk
                if icy and len(chunk) == metaint:
                    n += 1
                    meta = f"StreamTitle='Soak song {n}';".encode()
                    meta += b"\0" * (-len(meta) % 16)
                    out += bytes([len(meta) // 16]) + meta
                elif icy:
                    continue  # keep the metadata interval exact: skip the file's short tail
                self.wfile.write(out); sent += len(chunk)
                time.sleep(max(0, start + sent / rate - time.monotonic()))
        except OSError:
            pass
        down_until[0] = time.monotonic() + 3
srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Radio)
open(sys.argv[2], "w").write(str(srv.server_address[1]))
srv.serve_forever()
PY
for _ in $(seq 50); do [ -s "$w/radio.port" ] && break; sleep 0.1; done
radio_url=http://127.0.0.1:$(cat "$w/radio.port")/radio

# ---- the player
pid=
crashes=0
start_player() {
  "$orva3" "$@" >>"$w/player.log" 2>&1 & pid=$!
  for _ in $(seq 100); do win "O.R.V.A. 3" >/dev/null && return; sleep 0.2; done
}
alive() { kill -0 "$pid" 2>/dev/null; }
x() { timeout -k 1 5 xdotool "$@" >/dev/null 2>&1; }
# The player's visible ordinary window of that exact title (message boxes may share a title).
win() {
  local id
  for id in $(timeout 5 xdotool search --all --onlyvisible --pid "$pid" --name "^$(sed 's/[.]/\\./g' <<<"$1")\$" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG || { echo "$id"; return 0; }
  done
  return 1
}
keys() {
  local id
  id=$(win "$1") || { echo "$t no window '$1' for ${*:2}" >>"$w/actions.log"; return; }
  x windowfocus --sync "$id"
  # Modifier held around the key, as fingers do: some windows act on the key's release, and
  # xdotool's chord lets the modifier go too early for them.
  x keydown "${2%+*}"; sleep 0.1; x key "${2##*+}"; sleep 0.1; x keyup "${2%+*}"
}
close_boxes() {
  local id
  for id in $(timeout 5 xdotool search --all --onlyvisible --pid "$pid" --name '.' 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG || continue
    x windowfocus --sync "$id"; x key Return
    echo "$t $(xdotool getwindowname "$id" 2>/dev/null)" >>"$w/boxes.log"
  done
}
hand() { timeout -k 2 10 "$orva3" "$@" >/dev/null 2>&1; }
# Centre of an equalizer control, from the skin script that places it (both skins agree).
ctl() {
  local L T W H
  for k in Left Top Width Height; do
    printf -v "${k:0:1}" %s "$(tr ';' '\n' <"$root/resources/skins/default/EQUAFormInit.txt" |
      sed -n "s/^ChangeProperty(\"EQUAForm\.$1\",\"$k\",\"\([0-9]*\)\")\$/\1/p")"
  done
  echo "$((L + W / 2)) $((T + H / 2))"
}
eq_check=$(ctl EQCheck) eq_band=$(ctl Slider3) eq_effect=$(ctl EffectList) eq_effcheck=$(ctl EQEffCheck) eq_value=$(ctl Effect1)
equalizer() {
  local id dir=$1
  id=$(win "O.R.V.A. Equalizer") || { echo "$t no equalizer window" >>"$w/actions.log"; return; }
  x mousemove --window "$id" $eq_check click 1
  x mousemove --window "$id" $eq_band click --repeat 3 "$dir"
  x mousemove --window "$id" $eq_effect click "$dir"
  x mousemove --window "$id" $eq_effcheck click 1
  x mousemove --window "$id" $eq_value click --repeat 3 "$dir"
}

sample() {
  local rss anon fds threads sinks
  rss=$(awk '/^VmRSS:/ {print $2}' /proc/$pid/status 2>/dev/null)
  anon=$(awk '/^RssAnon:/ {print $2}' /proc/$pid/status 2>/dev/null)
  threads=$(awk '/^Threads:/ {print $2}' /proc/$pid/status 2>/dev/null)
  fds=$(ls /proc/$pid/fd 2>/dev/null | wc -l)
  sinks=$(pactl list short sink-inputs 2>/dev/null | wc -l)
  echo "$t,$pid,${rss:-0},${anon:-0},$fds,${threads:-0},$sinks" >>"$w/samples.csv"
}

echo "seconds,pid,rss_kb,rss_anon_kb,fds,threads,sink_inputs" >"$w/samples.csv"
t=0
start_player F "$m/mixed/song.mp3"
alive || { echo "soak: the player did not start (log: $w/player.log)"; exit 2; }
formats=([5]=song.mp3 [25]=song.ogg [35]=song.flac [40]=song.opus [45]=song.m4a [50]=clip.mp4 [55]=song.mod)
begin=${EPOCHREALTIME/[.,]/}
skin=0
for ((t = 0; t <= minutes * 60; t += 5)); do
  now=${EPOCHREALTIME/[.,]/}
  wait_us=$((begin + t * 1000000 - now))
  [ $wait_us -gt 0 ] && sleep "$((wait_us / 1000000)).$(printf %06d $((wait_us % 1000000)))"
  if ! alive; then
    wait "$pid"; status=$?
    crashes=$((crashes + 1))
    cp "$w/player.log" "$w/crash-$crashes.log"
    echo "soak: the player died at $t s (status $status), log kept in $w/crash-$crashes.log"
    : >"$w/player.log"
    start_player
  fi
  ((t % 10 == 0)) && sample
  ((t == minutes * 60)) && break
  close_boxes
  s=$((t % 60))
  case $s in
    0) keys "O.R.V.A. Playlist" ctrl+c; sleep 0.3; hand U "$m/tree" ;;
    10) hand F "$radio_url" ;;
    15) hand E "$m/mixed/song.wav" ;;
    20) keys "O.R.V.A. Multicoder" alt+F4; hand C "$m/mixed/" ;;
    30) hand F "$m/damaged.mp3" ;;
    *) hand F "$m/mixed/${formats[$s]}" ;;
  esac
  if ((t % 10 == 5)); then
    skin=$((1 - skin))
    hand S "$([ $skin = 1 ] && echo "$skin_b" || echo "$skin_a")"
  fi
  case $((t % 20)) in
    5) keys "O.R.V.A. 3" alt+e; sleep 0.5; equalizer $(((t / 20) % 2 ? 4 : 5)) ;;
    15) keys "O.R.V.A. 3" alt+e ;;
  esac
  case $s in 25 | 45) keys "O.R.V.A. 3" alt+m ;; esac
  sleep 1
  close_boxes
done

# ---- the end
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 50); do alive || break; sleep 0.1; done
alive && kill -9 "$pid"
wait "$pid" 2>/dev/null
kill "$radio" "$pulse" "$xvfb" "$(cat "$w/dbus.pid")" 2>/dev/null
wait "$radio" "$pulse" "$xvfb" 2>/dev/null
rm -rf "$m"
first=$((minutes >= 10 ? 300 : 60))
awk -F, -v a="$first" -v b="$((minutes * 60))" -v n="$minutes" -v k="$crashes" '
  $1 == a { r0 = $3; f0 = $5; t0 = $6 }
  $1 == b { r1 = $3; f1 = $5; t1 = $6 }
  END { printf "soak: %d min, RSS start %.1f MB end %.1f MB, fds start %d end %d, threads start %d end %d, crashes %d\n",
               n, r0 / 1024, r1 / 1024, f0, f1, t0, t1, k }' "$w/samples.csv"
[ "$crashes" -eq 0 ]
