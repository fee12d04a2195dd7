#!/usr/bin/env bash
# Burner speed beside the reference tools, in the same run:
#   ISO of a generated 2 GB tree   orva3-tool burn --iso   vs  xorriso -as mkisofs -J -R -o x.iso tree
#   floor: the disk's sequential write rate (dd of the same size, conv=fdatasync)
#   album to CD WAVs (10 x 4 min MP3)   bench_cddecode (the burner's decoder list)
#                                       vs  ffmpeg -i track -ar 44100 -ac 2 track.wav
# Goal: the ISO within 10 % of xorriso. hyperfine runs the pairs when installed (best and mean of
# RUNS), else timed runs (best of RUNS). Everything generated lives in WORK (default: a new folder
# under /tmp) and is removed at the end, the 2 GB tree included.
# Usage: bench/burner/burner_bench.sh [build dir] [runs] [work parent folder]
set -euo pipefail

BUILD=$(realpath "${1:-$(dirname "$0")/../../build}")
RUNS=${2:-3}
PARENT=${3:-/tmp}
TOOL=$BUILD/src/tool/orva3-tool
DECODE=$BUILD/bench/burner/bench_cddecode
for f in "$TOOL" "$DECODE"; do [[ -x $f ]] || { echo "no $f: build orva3-tool and bench_cddecode" >&2; exit 2; }; done
for t in xorriso ffmpeg; do command -v $t >/dev/null || { echo "$t missing" >&2; exit 2; }; done

WORK=$(mktemp -d "$PARENT/orva3-burner-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export ORVA3_HOME=$WORK/home
mkdir -p "$ORVA3_HOME" "$WORK/tree" "$WORK/album" "$WORK/wav-ours" "$WORK/wav-ffmpeg"

# The tree: 6 files of 256 MiB, 200 of 2.5 MB in 10 folders, 2000 small ones in 40 folders
# (about 2.0 GB), from a 64 MiB block of random bytes so nothing is sparse or compressible.
dd if=/dev/urandom of="$WORK/block" bs=1M count=64 status=none
part() { # target, offset, length: bytes of the block
  dd if="$WORK/block" of="$1" bs=64K iflag=skip_bytes,count_bytes skip="$2" count="$3" status=none
}
for i in 1 2 3 4 5 6; do
  mkdir -p "$WORK/tree/large"
  for _ in 1 2 3 4; do cat "$WORK/block"; done >"$WORK/tree/large/file$i.bin"
done
for d in $(seq 1 10); do
  mkdir -p "$WORK/tree/medium/d$d"
  for f in $(seq 1 20); do
    part "$WORK/tree/medium/d$d/f$f.dat" $((d * 100000 + f * 7777)) 2500000
  done
done
for d in $(seq 1 40); do
  mkdir -p "$WORK/tree/small/s$d"
  for f in $(seq 1 50); do
    part "$WORK/tree/small/s$d/n$f.txt" $((d * 50000 + f * 333)) $((f * 80 + 100))
  done
done
rm -f "$WORK/block"
TREE_BYTES=$(du -sb "$WORK/tree" | cut -f1)
sync

# Floor: the disk's sequential write rate for the same number of bytes.
dd_rate() {
  local out
  out=$(dd if=/dev/zero of="$WORK/dd.bin" bs=4M count=$((TREE_BYTES / 4194304)) conv=fdatasync 2>&1 | tail -1)
  rm -f "$WORK/dd.bin"
  echo "$out" | sed -E 's/.* s, //'
}
DD_RATE=$(dd_rate)

# Both timed until the image is on the disk (sync after each), the floor's terms.
OURS="\"$TOOL\" burn --iso \"$WORK/ours.iso\" \"$WORK/tree\" >/dev/null 2>&1 && sync"
XORRISO="xorriso -as mkisofs -quiet -J -R -o \"$WORK/xorriso.iso\" \"$WORK/tree\" >/dev/null 2>&1 && sync"

# Album: 10 tracks of 4 minutes, MP3 at 192 kbit/s, 44.1 kHz stereo (music-like: a chord over
# pink noise).
for n in $(seq -w 1 10); do
  ffmpeg -loglevel error -y -f lavfi -i "sine=f=$((200 + 10#$n * 20)):d=240" \
    -f lavfi -i "anoisesrc=c=pink:a=0.1:d=240:seed=$n" -filter_complex "amix=inputs=2:normalize=0" \
    -ar 44100 -ac 2 -c:a libmp3lame -b:a 192k "$WORK/album/track$n.mp3"
done
DECODE_OURS="\"$DECODE\" \"$WORK/wav-ours\" \"$WORK\"/album/*.mp3 >/dev/null"
DECODE_FFMPEG="for f in \"$WORK\"/album/*.mp3; do ffmpeg -loglevel error -y -i \"\$f\" -ar 44100 -ac 2 \
\"$WORK/wav-ffmpeg/\$(basename \"\$f\" .mp3).wav\"; done"

echo "# bench/burner/burner_bench.sh $RUNS runs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "tree: $TREE_BYTES bytes in $(find "$WORK/tree" -type f | wc -l) files; dd write (conv=fdatasync): $DD_RATE"

if command -v hyperfine >/dev/null; then
  hyperfine --runs "$RUNS" --warmup 1 --export-json "$WORK/iso.json" \
    --prepare "rm -f \"$WORK/ours.iso\" \"$WORK/xorriso.iso\"; sync" \
    -n "orva3-tool burn --iso" "$OURS" -n "xorriso -as mkisofs -J -R" "$XORRISO" >&2
  hyperfine --runs "$RUNS" --warmup 1 --export-json "$WORK/decode.json" \
    -n "bench_cddecode (decoder list)" "$DECODE_OURS" -n "ffmpeg -ar 44100 -ac 2" "$DECODE_FFMPEG" >&2
  python3 - "$WORK/iso.json" "$WORK/decode.json" "$TREE_BYTES" <<'EOF'
import json, sys
size = int(sys.argv[3])
for path, label in ((sys.argv[1], "iso"), (sys.argv[2], "decode")):
    r = json.load(open(path))["results"]
    for x in r:
        extra = f"  {size / x['min'] / 1e6:7.1f} MB/s" if label == "iso" else ""
        print(f"{label:6} {x['command']:32} min {x['min']:7.2f} s  mean {x['mean']:7.2f} s "
              f"± {x['stddev']:5.2f}{extra}")
    print(f"{label:6} ratio ours/reference: min {r[0]['min'] / r[1]['min']:.3f}  mean {r[0]['mean'] / r[1]['mean']:.3f}")
EOF
else
  best() { # command string
    local best=""
    for ((i = 0; i < RUNS; i++)); do
      rm -f "$WORK/ours.iso" "$WORK/xorriso.iso"
      sync
      local s e
      s=$(date +%s.%N)
      bash -c "$1"
      e=$(date +%s.%N)
      best=$(python3 -c "t=$e-$s; b='$best'; print(min(t, float(b)) if b else t)")
    done
    echo "$best"
  }
  o=$(best "$OURS"); x=$(best "$XORRISO")
  printf 'iso    ours %.2f s  xorriso %.2f s  ratio %.3f  (%.1f / %.1f MB/s)\n' "$o" "$x" \
    "$(python3 -c "print($o/$x)")" "$(python3 -c "print($TREE_BYTES/$o/1e6)")" "$(python3 -c "print($TREE_BYTES/$x/1e6)")"
  o=$(best "$DECODE_OURS"); x=$(best "$DECODE_FFMPEG")
  printf 'decode ours %.2f s  ffmpeg %.2f s  ratio %.3f\n' "$o" "$x" "$(python3 -c "print($o/$x)")"
fi

# Same result: both images hold the tree's files; both decodes give the same number of frames.
[[ -f $WORK/ours.iso && -f $WORK/xorriso.iso ]] &&
  echo "image sizes: ours $(stat -c %s "$WORK/ours.iso")  xorriso $(stat -c %s "$WORK/xorriso.iso")"
python3 - "$WORK/wav-ours" "$WORK/wav-ffmpeg" <<'EOF'
import os, sys, wave
a, b = sys.argv[1], sys.argv[2]
fa = sum(wave.open(os.path.join(a, f)).getnframes() for f in sorted(os.listdir(a)))
fb = sum(wave.open(os.path.join(b, f)).getnframes() for f in sorted(os.listdir(b)))
print(f"decoded frames: ours {fa}  ffmpeg {fb}")
EOF
