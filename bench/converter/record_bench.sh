#!/usr/bin/env bash
# The recorder against parecord: both record the same PulseAudio source (a private server's null
# sink, remapped as a microphone) for the same time while paplay plays noise into the sink.
# Reports frames per second (against 44,100), dropped bytes and CPU of each.
#   bench/converter/record_bench.sh <build dir> [seconds]
set -euo pipefail
build=$(realpath "${1:?build dir}")
seconds=${2:-60}
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work PULSE_RUNTIME_PATH=$work/runtime
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-level=0 \
  -L "module-native-protocol-unix socket=$work/native" -L "module-null-sink sink_name=rec_sink" &
server_pid=$!
export PULSE_SERVER=unix:$work/native
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl load-module module-remap-source master=rec_sink.monitor source_name=fake_mic \
  source_properties=device.description=FakeMic >/dev/null

# Noise a little longer than the recordings, played in real time.
ffmpeg -loglevel error -y -f lavfi -i "anoisesrc=d=$((seconds + 4)):a=0.3:r=44100" -ac 2 -c:a pcm_s16le "$work/noise.wav"
paplay --device=rec_sink "$work/noise.wav" &
play_pid=$!
sleep 0.5

/usr/bin/time -f "%U %S" -o "$work/parecord.time" \
  timeout -s INT "$seconds" parecord --device=fake_mic --raw --format=s16le --rate=44100 --channels=2 \
  "$work/parecord.raw" || true &
SDL_AUDIODRIVER=pulseaudio "$build/bench/converter/bench_record" "$seconds" FakeMic "$work/ours" >"$work/ours.txt"
wait "$play_pid" 2>/dev/null || true
sleep 0.5

read -r pu ps <"$work/parecord.time"
pbytes=$(stat -c %s "$work/parecord.raw")
echo "recording ${seconds} s of 44.1 kHz 16-bit stereo from one PulseAudio source"
awk -v b="$pbytes" -v s="$seconds" -v u="$pu" -v y="$ps" \
  'BEGIN { printf "parecord  frames %d  fps %.1f (timeout length)  cpu %.3f s\n", b / 4, b / 4 / s, u + y }'
awk '{ printf "ours      frames %d  fps %.1f (monotonic clock)  dropped %d bytes  cpu %.3f s (process, start-up included)\n", $2, $6, $8, $10 }' \
  "$work/ours.txt"
