#!/usr/bin/env bash
# What playing costs in mapped and resident memory, decoder by decoder: FFmpeg the way the media
# module decodes, the media module itself, and the dedicated decoders of the field (libmpg123,
# libvorbisfile, libFLAC, libopusfile), each loaded into a process that already holds the idle
# player's libraries (decoder_memory.c). Medians of RUNS runs; 20 s of each file decoded.
#
#   bench/audio/decoder_memory.sh [-n RUNS] [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs=3
while getopts "n:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    *) echo "usage: $0 [-n RUNS] [BUILD_DIR]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="${1:-$root/build}"
work=$(mktemp -d /tmp/orva3-decmem-XXXXXX)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
gcc -O2 -Wall -Wextra -o "$work/decoder_memory" "$here/decoder_memory.c" \
  $(pkg-config --cflags libavformat libavcodec libswresample libmpg123 vorbisfile flac) -ldl
make() { ffmpeg -nostdin -y -loglevel error -f lavfi -i "sine=frequency=440:duration=30:sample_rate=44100" -ac 2 "$@"; }
make -c:a libmp3lame -b:a 192k "$work/a.mp3"
make -c:a libvorbis -q:a 5 "$work/a.ogg"
make -c:a flac "$work/a.flac"
make -ar 48000 -c:a libopus -b:a 128k "$work/a.opus"

run() { # MODE FILE: the median line of RUNS runs (by rss_delta_decoded_kb)
  for _ in $(seq "$runs"); do "$work/decoder_memory" "$1" "$2" 20 2> /dev/null; done |
    sort -t= -k8,8n | awk -v n="$runs" 'NR == int((n + 1) / 2)'
}
{
  echo "Decoder costs in a process holding the idle player's libraries (Qt widgets, SDL2, PulseAudio), $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "kB; objects/mapped = libraries added and their mapped size; lib rss = resident pages of those libraries"
  echo "after loading / after decoding 20 s; rss delta = the whole process after decoding (heap included)"
  printf '%-28s %8s %10s %14s %15s %15s\n' "decoder (file)" objects "mapped kB" "lib rss load" "lib rss decode" "rss delta"
  for probe in "ffmpeg a.mp3" "ffmpeg a.ogg" "ffmpeg a.flac" "ffmpeg a.opus" "mpg123 a.mp3" "vorbisfile a.ogg" \
              "flac a.flac" "opusfile a.opus"; do
    set -- $probe
    line=$(run "$1" "$work/$2")
    val() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<< "$line"; }
    printf '%-28s %8s %10s %14s %15s %15s\n' "$1 ($2)" "$(val objects_added)" "$(val mapped_kb)" \
      "$(val lib_rss_loaded_kb)" "$(val lib_rss_decoded_kb)" "$(val rss_delta_decoded_kb)"
    added=$(val libraries)
    ((${#added} < 120)) || added="${added:0:117}..."
    echo "    added: ${added:-nothing, the libraries of the idle player map it already}"
  done
  if [[ -f $build/src/app/liborva3_media.so ]]; then
    line=$(run "module:$build/src/app/liborva3_media.so" /dev/null)
    printf '%-28s %8s %10s %14s %15s %15s\n' "media module (load only)" "$(sed -n 's/.*objects_added=\([^ ]*\).*/\1/p' <<< "$line")" \
      "$(sed -n 's/.*mapped_kb=\([^ ]*\).*/\1/p' <<< "$line")" "$(sed -n 's/.*lib_rss_loaded_kb=\([^ ]*\).*/\1/p' <<< "$line")" - \
      "$(sed -n 's/.*rss_delta_loaded_kb=\([^ ]*\).*/\1/p' <<< "$line")"
  fi
}
