#!/usr/bin/env bash
# The video graph's software and OpenGL rendering against mpv's own X11 output, both on one 6-second
# 720p30 H.264 file shown at 1920×1080 on a private Xvfb display, each run three times.
#   bench/video/video_bench.sh <build dir>
set -euo pipefail
build=$(realpath "${1:?build dir}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/clip720.mp4
ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=6" \
  -f lavfi -i "sine=frequency=440:duration=6" -c:v libx264 -preset medium -pix_fmt yuv420p -c:a aac "$file"
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$file")
echo "file: 1280x720 30 fps H.264, $frames frames, shown at 1920x1080"
export ORVA3_VIDEO_AO=null
run() {
  xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
}
for i in 1 2 3; do
  echo "--- orva3 video graph (software render), run $i"
  ORVA3_VIDEO_RENDER=sw run "$build/bench/video/bench_video" "$file" 1920 1080
  echo "--- orva3 video graph (OpenGL render), run $i"
  ORVA3_VIDEO_RENDER=gl run "$build/bench/video/bench_video" "$file" 1920 1080
  echo "--- mpv --vo=x11, run $i"
  run /usr/bin/time -f "cpu_seconds %U+%S wall %e" mpv --no-config --really-quiet --vo=x11 --ao=null \
    --geometry=1920x1080+0+0 --no-border --hwdec=no "$file" 2>&1 | tail -1
done
