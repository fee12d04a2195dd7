#!/usr/bin/env bash
# Conversion speed of the converter's built-in encoders next to the reference command-line
# encoders on the same 10-minute 44.1 kHz 16-bit stereo WAV:
#   MP3 128 kbps   orva3-tool convert "ORVA MP3 Encoder"  vs  lame -b 128 --cbr
#   Ogg ~128 kbps  orva3-tool convert "ORVA OGG Encoder"  vs  oggenc -b 128
#   WMA 128 kbps   orva3-tool convert "ORVA WMA Encoder"  vs  ffmpeg -c:a wmav2 -b:a 128k
#   FLAC level 5   orva3-tool convert "ORVA FLAC Encoder" vs  flac -5          (when flac is there)
#   Opus 128 kbps  orva3-tool convert "ORVA OPUS Encoder" vs  opusenc --bitrate 128 (when opusenc is)
# Goal: each within 5 % of its reference (ratio = ours / reference, best of N runs; wall time and
# user + system CPU time, the steadier figure when other work shares the machine).
# Usage: bench/converter/convert_bench.sh [build dir] [runs] [seconds of audio]
set -euo pipefail

BUILD=${1:-$(dirname "$0")/../../build}
RUNS=${2:-3}
SECONDS_OF_AUDIO=${3:-600}
TOOL=$(realpath "$BUILD")/src/tool/orva3-tool
[[ -x $TOOL ]] || { echo "no $TOOL: build orva3-tool first" >&2; exit 2; }
for t in ffmpeg lame oggenc; do command -v $t >/dev/null || { echo "$t missing" >&2; exit 2; }; done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export ORVA3_HOME=$WORK/home
mkdir -p "$ORVA3_HOME" "$WORK/out"

# Music-like material: a chord over pink noise, so the encoders do real work.
SRC=$WORK/source.wav
ffmpeg -loglevel error -y \
  -f lavfi -i "sine=f=220:d=$SECONDS_OF_AUDIO" -f lavfi -i "sine=f=277:d=$SECONDS_OF_AUDIO" \
  -f lavfi -i "sine=f=330:d=$SECONDS_OF_AUDIO" -f lavfi -i "anoisesrc=c=pink:a=0.15:d=$SECONDS_OF_AUDIO:seed=3" \
  -filter_complex "amix=inputs=4:normalize=0,volume=0.5" -ar 44100 -ac 2 -c:a pcm_s16le "$SRC"

format_index() { # encoder name, format text
  "$TOOL" convert --list | awk -v enc="$1" -v fmt="$2" '
    $0 == enc { inside = 1; next }
    /^[^ ]/ { inside = 0 }
    inside { idx = $1; $1 = ""; sub(/^ +/, ""); if ($0 == fmt) { print idx; exit } }'
}

# Best of RUNS: "wall cpu" in seconds (cpu = user + system, steadier on a shared machine).
best_time() { # command...
  local best_wall="" best_cpu=""
  for ((i = 0; i < RUNS; i++)); do
    local t
    /usr/bin/time -o "$WORK/time" -f '%e %U %S' "$@" >/dev/null 2>&1
    read -r wall user sys <"$WORK/time"
    best_wall=$(python3 -c "b='$best_wall'; print(min($wall, float(b)) if b else $wall)")
    best_cpu=$(python3 -c "b='$best_cpu'; c=$user+$sys; print(min(c, float(b)) if b else c)")
  done
  echo "$best_wall $best_cpu"
}

row() { # label, format index, encoder name, reference command...
  local label=$1 index=$2 encoder=$3
  shift 3
  local ours ref
  read -r ours_wall ours_cpu <<<"$(best_time "$TOOL" convert --encoder "$encoder" --format "$index" --out "$WORK/out" "$SRC")"
  read -r ref_wall ref_cpu <<<"$(best_time "$@")"
  local size_ours size_ref
  size_ours=$(stat -c %s "$WORK/out/source.${label,,}")
  size_ref=$(stat -c %s "$WORK/ref.${label,,}")
  printf '%-4s wall %6.2f / %6.2f s ratio %5.3f   cpu %6.2f / %6.2f s ratio %5.3f   sizes %s / %s\n' "$label" \
    "$ours_wall" "$ref_wall" "$(python3 -c "print($ours_wall/$ref_wall)")" \
    "$ours_cpu" "$ref_cpu" "$(python3 -c "print($ours_cpu/$ref_cpu)")" "$size_ours" "$size_ref"
}

echo "source: $SECONDS_OF_AUDIO s, 44.1 kHz 16-bit stereo; best of $RUNS runs; ours / reference"
row MP3 "$(format_index 'ORVA MP3 Encoder' '44 KHz 128 KBPS')" "ORVA MP3 Encoder" \
  lame --quiet -b 128 --cbr "$SRC" "$WORK/ref.mp3"
row OGG "$(format_index 'ORVA OGG Encoder' '44KHz 128 Kb/s')" "ORVA OGG Encoder" \
  oggenc --quiet -b 128 -o "$WORK/ref.ogg" "$SRC"
row WMA "$(format_index 'ORVA WMA Encoder' '44kHz, 128 Kb/s')" "ORVA WMA Encoder" \
  ffmpeg -loglevel error -y -i "$SRC" -c:a wmav2 -b:a 128k "$WORK/ref.wma"
if command -v flac >/dev/null; then
  row FLAC "$(format_index 'ORVA FLAC Encoder' '44100 Hz, level 5 (default)')" "ORVA FLAC Encoder" \
    flac --silent -5 -f -o "$WORK/ref.flac" "$SRC"
fi
if command -v opusenc >/dev/null; then
  row OPUS "$(format_index 'ORVA OPUS Encoder' '48 KHz 128 Kb/s')" "ORVA OPUS Encoder" \
    opusenc --quiet --bitrate 128 "$SRC" "$WORK/ref.opus"
fi
