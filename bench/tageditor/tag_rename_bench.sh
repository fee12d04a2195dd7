#!/bin/sh
# Renames 5,000 tagged MP3s by "Artist - Title": the tag editor's template (bench_tag_rename
# template), eyeD3 --rename on the same tree, and a bare read-and-rename loop as the floor.
# Usage: bench/tageditor/tag_rename_bench.sh BUILD_DIR [COUNT]
set -eu
build=${1:-build}
count=${2:-5000}
tool=$build/bench/tageditor/bench_tag_rename
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i sine=d=3 -c:a libmp3lame -b:a 128k "$work/base.mp3"
mkdir "$work/pristine"
/usr/bin/python3 - "$work" "$count" <<'PY'
import shutil, sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB
work, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    path = f"{work}/pristine/track{i:05d}.mp3"
    shutil.copyfile(f"{work}/base.mp3", path)
    tags = ID3()
    tags.add(TIT2(encoding=0, text=f"Song {i}"))
    tags.add(TPE1(encoding=0, text=f"Artist {i % 50}"))
    tags.add(TALB(encoding=0, text="Album"))
    tags.save(path, v2_version=3)
PY
prep="rm -rf $work/tree && cp -r $work/pristine $work/tree"
hyperfine --warmup 1 --runs 5 --prepare "$prep" \
  -n "orva3 template" "$tool template $work/tree" \
  -n "floor (read + rename)" "$tool floor $work/tree"
hyperfine --runs 3 --prepare "$prep" \
  -n "eyeD3 --rename" "eyeD3 -Q --rename '\$artist - \$title' $work/tree"
