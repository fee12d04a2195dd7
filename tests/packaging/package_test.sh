#!/usr/bin/env bash
# Builds the .deb from a build tree with cpack and checks it as an installation would see it.
#   package_test.sh BUILD_DIR SOURCE_DIR
# Every check prints "ok - ..." or stops the test with "FAIL: ...". The unpacked program runs
# with private HOME/XDG folders, no ORVA3_* variables, and under strace: any file it opens in the
# build or source tree is a failure (it must find everything beside its own executable).
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
ok() { echo "ok - $*"; }
for tool in cpack dpkg dpkg-deb apt-cache apt-get desktop-file-validate appstreamcli \
            update-mime-database strace sox /usr/bin/python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup-deps.sh installs it)"
done

work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/orva3-package.XXXXXX")")
player_pid=""
cleanup() {
  if [[ -n "$player_pid" ]] && kill -0 "$player_pid" 2>/dev/null; then kill -KILL "$player_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# ---------------------------------------------------------------- the package and its fields
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb="$work/pkg/orva3_${version}_${arch}.deb"
[[ -n "$version" && -f "$deb" ]] || fail "no orva3_${version}_${arch}.deb in $(ls "$work/pkg")"
ok "cpack made $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == orva3 ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == sound ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) && -n $(field Description) ]] || fail "Maintainer or Description empty"
depends=$(field Depends)
# dpkg-shlibdeps ran (the Qt and FFmpeg libraries came from the binaries) and the tools the
# program runs are named by hand.
for needed in libqt6widgets6 libavformat libsdl2 desktop-file-utils shared-mime-info; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
ok "control fields (Depends: $depends)"

# Every package named in Depends and Recommends exists in the archive apt knows.
names=$( { field Depends; echo ","; field Recommends; } | tr ',|' '\n\n' |
  sed -e 's/(.*)//' -e 's/:any//' -e 's/^ *//' -e 's/ *$//' | sed '/^$/d' | sort -u)
for name in $names; do
  apt-cache show --no-all-versions "$name" >/dev/null 2>&1 ||
    fail "$name (from Depends/Recommends) is not in the apt archive (apt-get update done?)"
done
ok "$(echo "$names" | wc -l) dependencies all in the archive"

apt-get install --simulate -q "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get --simulate"; }
grep -q '^Inst orva3 ' "$work/apt.log" || { cat "$work/apt.log"; fail "apt-get would not install orva3"; }
ok "apt-get install --simulate resolves the package"

# ---------------------------------------------------------------- the unpacked files
root="$work/root"
dpkg -x "$deb" "$root"
usr="$root/usr"
for f in bin/orva3 bin/orva3-tool lib/orva3/liborva3_app.so lib/orva3/liborva3_media.so lib/orva3/liborva3_video.so \
         lib/orva3/liborva3_burn.so lib/orva3/Plugins/vis_peaks.so lib/orva3/Plugins/scope.svp \
         lib/orva3/Plugins/in_ffmpeg.so lib/orva3/Plugins/in_ffmpeg/in_ffmpeg_codec.so \
         share/orva3/Config/English.lng share/orva3/skins/default.o3sp share/orva3/skins/Aurora.o3sp \
         share/orva3/settings/orva3.ini.template share/orva3/codecs/video.txt \
         share/orva3/icons/orva3.svg share/orva3/icons/orva3-audio.svg share/orva3/icons/orva3-video.svg \
         share/orva3/icons/orva3-skin.svg share/orva3/icons/orva3-playlist.svg \
         share/applications/orva3.desktop share/metainfo/io.github.orva3.ORVA3.metainfo.xml \
         share/mime/packages/orva3.xml share/icons/hicolor/scalable/apps/orva3.svg; do
  [[ -f "$usr/$f" ]] || fail "the package lacks usr/$f"
done
# Run paths may only be relative to the file itself ($ORIGIN), never a folder of this machine.
for f in "$usr"/bin/* "$usr"/lib/orva3/*.so "$usr"/lib/orva3/Plugins/*.so; do
  for dir in $(readelf -d "$f" | sed -n 's/.*R\(UN\)\?PATH.*\[\(.*\)\]/\2/p' | tr ':' ' '); do
    [[ "$dir" == '$ORIGIN'* ]] || fail "$f keeps the run path $dir"
  done
done
ok "files in place, no absolute run paths"

# The PNG application icons have the size their folder names.
for size in 16 22 24 32 48 64 128 256; do
  png="$usr/share/icons/hicolor/${size}x${size}/apps/orva3.png"
  [[ -f "$png" ]] || fail "no ${size}x${size} icon"
  got=$(/usr/bin/python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [[ "$got" == "${size}x${size}" ]] || fail "$png is $got"
done
ok "PNG icons 16..256"

for desktop in "$usr"/share/applications/*.desktop; do
  desktop-file-validate "$desktop" || fail "desktop-file-validate $(basename "$desktop")"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "$(basename "$desktop"): no icon $icon"
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  [[ -x "$usr/bin/${exec_line%% *}" ]] || fail "$(basename "$desktop") runs ${exec_line%% *}, not in the package"
  # Every MIME type it claims is one the system database or our package declares (a typo here
  # silently drops the association).
  for type in $(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' '); do
    grep -qx "$type" /usr/share/mime/types || grep -q "^$type " /usr/share/mime/aliases ||
      grep -q "type=\"$type\"" "$usr/share/mime/packages/orva3.xml" ||
      fail "$(basename "$desktop") claims the unknown MIME type $type"
  done
done
# Files reach the player as bare paths (each one becomes an "F" line); playlists and skins need
# their letters.
grep -qx 'Exec=orva3 %F' "$usr/share/applications/orva3.desktop" || fail "orva3.desktop Exec"
grep -qx 'Exec=orva3 P %f' "$usr/share/applications/orva3-playlist.desktop" || fail "playlist Exec"
grep -qx 'Exec=orva3 S %f' "$usr/share/applications/orva3-skin.desktop" || fail "skin Exec"
ok "desktop files valid"

metainfo="$usr/share/metainfo/io.github.orva3.ORVA3.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q '<launchable type="desktop-id">orva3.desktop</launchable>' "$metainfo" || fail "launchable"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
ok "AppStream metadata valid, release $version"

mkdir -p "$work/mime/packages"
cp "$usr/share/mime/packages/orva3.xml" "$work/mime/packages/"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 ||
  { cat "$work/mime.log"; fail "update-mime-database rejects orva3.xml"; }
grep -q 'application/x-orva3-o3sp:\*\.o3sp' "$work/mime/globs2" || fail "*.o3sp does not map to our type"
ok "MIME package"

# ---------------------------------------------------------------- running the unpacked program
mkdir -p "$work/home" "$work/data" "$work/config" "$work/run"
chmod 700 "$work/run"
# A sanitizer build (scripts/sanitize.sh) keeps its options in the clean environment, without
# leak detection: LeakSanitizer cannot run under strace (ptrace), and is off when no options came.
sanitizer_env=("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
[[ -n "${UBSAN_OPTIONS:-}" ]] && sanitizer_env+=("UBSAN_OPTIONS=$UBSAN_OPTIONS")
run() {
  env -i PATH=/usr/bin:/bin "${sanitizer_env[@]}" HOME="$work/home" XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
    LANG=C.UTF-8 "$@"
}
# strace, one trace file per thread (-ff: no lines split between threads) holding only the
# calls that succeeded (-z); the file name follows.
trace=(strace -f -ff -z -qq -e trace=open,openat,execve -o)
# The process below $1 (any depth) whose executable is $2.
descendant() {
  local pid
  for pid in $(pgrep -P "$1"); do
    if [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$2" ]]; then echo "$pid"; return; fi
    descendant "$pid" "$2"
  done
}
# The paths a traced run opened, one a line.
opened_paths() {
  cat "$work/$1".strace.* | grep -oE '"[^"]*"' | tr -d '"' | sort -u >"$work/$1.paths"
}
# Those of them in the build or source tree.
tree_opens() {
  grep -E "^($build|$source)(/|$)" "$work/$1.paths" || true
}
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 1.5 sine 440 vol 0.5

# The tool decodes through the installed media module and writes what it plays.
run "${trace[@]}" "$work/tool.strace" "$usr/bin/orva3-tool" play "$work/tone.wav" --out "$work/tool-out.wav" >"$work/tool.log" 2>&1 ||
  { cat "$work/tool.log"; fail "orva3-tool play"; }
/usr/bin/python3 - "$work/tone.wav" "$work/tool-out.wav" <<'PY' || fail "the tool's output differs from the tone"
import sys, wave, numpy as np
def read(p):
    with wave.open(p) as w:
        return w.getframerate(), w.getnchannels(), np.frombuffer(w.readframes(w.getnframes()), "<i2")
ra, ca, a = read(sys.argv[1]); rb, cb, b = read(sys.argv[2])
assert (ra, ca) == (rb, cb), (ra, ca, rb, cb)
assert len(a) == len(b), ("samples", len(a), len(b))
diff = int(np.abs(a.astype(int) - b.astype(int)).max())
assert diff <= 2, ("largest difference", diff)
PY
opened_paths tool
grep -qxF "$usr/bin/../lib/orva3/liborva3_media.so" "$work/tool.paths" ||
  fail "the tool did not load the packaged media module"
opened=$(tree_opens tool)
[[ -z "$opened" ]] || fail "the tool opened build/source files: $opened"
ok "orva3-tool played the tone through the packaged media module, sample for sample"

# The player: settings from the shipped template, the English texts and the packed example
# skin from share/orva3; plays the tone given as a bare path into SDL's disk output.
base="$work/data/orva3" # an unpacked tree's bin/ is writable, but an installed tree keeps state here
mkdir -p "$base"
cp "$usr/share/orva3/settings/orva3.ini.template" "$base/orva3.ini"
run "$usr/bin/orva3-tool" settings set SYSTEM FIRST 0
run "$usr/bin/orva3-tool" settings set SYSTEM LOGO 0
run "$usr/bin/orva3-tool" settings set MAIN LANGFILE English.lng
run "$usr/bin/orva3-tool" settings set MAIN SKIN "$usr/share/orva3/skins/Aurora.o3sp"
run SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/player.raw" \
  "${trace[@]}" "$work/player.strace" "$usr/bin/orva3" "$work/tone.wav" >"$work/player.log" 2>&1 &
runner=$!
for _ in $(seq 50); do
  player_pid=$(descendant "$runner" "$usr/bin/orva3")
  [[ -n "$player_pid" ]] && break
  sleep 0.1
done
[[ -n "$player_pid" ]] || fail "the player did not start"
# Until a whole second of the tone has come out (a loaded machine starts slowly), then a little
# longer to see it stay up.
for _ in $(seq 60); do
  /usr/bin/python3 -c 'import sys, numpy as np; x = np.fromfile(sys.argv[1], dtype="<f4"); sys.exit(int((np.abs(x) > 0.05).sum() < 2 * 44100))' \
    "$work/player.raw" 2>/dev/null && break
  kill -0 "$player_pid" 2>/dev/null || break
  sleep 0.5
done
sleep 1
kill -0 "$player_pid" 2>/dev/null || { cat "$work/player.log"; fail "the player did not stay up"; }
kill -TERM "$player_pid"
status=0
wait "$runner" || status=$?
player_pid=""
[[ $status -eq 0 ]] || { cat "$work/player.log"; fail "the player ended with $status after SIGTERM"; }
ok "the player started, stayed up and closed on SIGTERM"

opened_paths player
for f in "$usr/bin/../lib/orva3/liborva3_media.so" "$usr/lib/orva3/Plugins/vis_peaks.so" \
         "$usr/lib/orva3/Plugins/in_ffmpeg.so" "$usr/share/orva3/Config/English.lng" \
         "$usr/share/orva3/skins/Aurora.o3sp"; do
  grep -qxF "$f" "$work/player.paths" || fail "the player did not open $f"
done
opened=$(tree_opens player)
[[ -z "$opened" ]] || fail "the player opened build/source files: $opened"
ok "the player took its module, plugins, language and skin from the package, nothing from the build tree"

/usr/bin/python3 - "$work/player.raw" <<'PY' || fail "the player's output holds no 440 Hz tone"
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype="<f4").reshape(-1, 2)[:, 0]  # SDL's float stereo at 44.1 kHz
loud = np.flatnonzero(np.abs(x) > 0.05)
assert len(loud) > 44100, ("loud samples", len(loud))
seg = x[loud[0]:loud[0] + 44100]
peak = np.argmax(np.abs(np.fft.rfft(seg))) * 44100 / len(seg)
assert abs(peak - 440) < 5, ("main frequency", peak)
assert abs(np.abs(seg).max() - 0.5) < 0.05, ("peak level", np.abs(seg).max())
PY
ok "the player's sound output holds the tone"

[[ -f "$base/orva3_shell.ini" ]] || fail "no state in $base"
extra=$(ls "$usr/bin" | grep -vxE 'orva3|orva3-tool|orva3-menu' || true)
[[ -z "$extra" ]] || fail "the program wrote into the package's bin/: $extra"
ok "state kept in \$XDG_DATA_HOME/orva3, the package's folders untouched"
echo "all package checks passed"
