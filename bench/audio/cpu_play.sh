#!/usr/bin/env bash
# CPU used while playing 60 s of MP3 in real time through SDL's dummy driver.
#   bench/audio/cpu_play.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?build dir}
seconds=${2:-60}
dir=${ORVA3_BENCH_DIR:-/tmp/orva3-bench}
mkdir -p "$dir"
mp3="$dir/cpu.mp3"
if [[ ! -f $mp3 ]]; then
  ffmpeg -y -loglevel error -f lavfi -i "anoisesrc=d=$((seconds + 5)):c=pink:r=44100:a=0.2" -ac 2 "$dir/cpu.wav"
  lame --quiet -b 192 "$dir/cpu.wav" "$mp3"
fi
export SDL_AUDIODRIVER=dummy ORVA3_HOME="$dir/home"
mkdir -p "$ORVA3_HOME"
/usr/bin/time -f "user=%U system=%S elapsed=%e maxrss_kb=%M" \
  "$build/src/tool/orva3-tool" play "$mp3" --seconds "$seconds" > "$dir/cpu_play.log"
tail -3 "$dir/cpu_play.log"
