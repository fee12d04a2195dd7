#!/usr/bin/env bash
# A manual check of the release package (not part of the test run): makes a fresh Debian 12
# (bookworm) root with debootstrap, installs the .deb there with apt, and runs the installed
# program in it: orva3-tool plays a tone into a file, and the player starts offscreen and stays up.
#   sudo scripts/check-package-chroot.sh [dist/orva3_VERSION_ARCH.deb] [CHROOT_FOLDER]
# The mirror is the first one of this machine's apt sources. The chroot folder is kept (a second
# run reuses it); delete it by hand.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
deb=${1:-$(ls -t "$here"/../dist/orva3_*.deb 2>/dev/null | head -1)}
dir=${2:-/var/tmp/orva3-bookworm}
[[ -f "$deb" ]] || { echo "no package; run scripts/package.sh first" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "needs root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
command -v sox >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sox

mirror=$( { grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources || true;
            grep -hs '^deb ' /etc/apt/sources.list || true; } |
          awk '$1 == "URIs:" {print $2} $1 == "deb" {print $2}' | grep -v security | head -1)
[[ -n "$mirror" ]] || { echo "no Debian mirror in this machine's apt sources" >&2; exit 1; }

if [[ ! -x "$dir/usr/bin/apt-get" ]]; then
  debootstrap --variant=minbase bookworm "$dir" "$mirror"
fi
mounted=()
cleanup() {
  for m in "${mounted[@]}"; do umount "$m" || true; done
}
trap cleanup EXIT
for m in proc dev; do
  mount --bind "/$m" "$dir/$m"
  mounted=("$dir/$m" "${mounted[@]}")
done

name=$(basename "$deb")
cp "$deb" "$dir/tmp/$name"
sox -n -r 44100 -c 2 -b 16 "$dir/tmp/tone.wav" synth 1 sine 440 vol 0.5
in_root() { chroot "$dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "/tmp/$name"
in_root dpkg -s orva3 | grep -E '^(Status|Version):'

in_root mkdir -p /tmp/run /tmp/data /tmp/config
in_root chmod 700 /tmp/run
run() {
  in_root env XDG_RUNTIME_DIR=/tmp/run XDG_DATA_HOME=/tmp/data XDG_CONFIG_HOME=/tmp/config \
    QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "$@"
}
run orva3-tool play /tmp/tone.wav --out /tmp/out.wav
[[ $(stat -c %s "$dir/tmp/out.wav") -gt 170000 ]] || { echo "FAIL: the tool wrote too little" >&2; exit 1; }
echo "ok - orva3-tool played the tone inside the chroot"

run orva3-tool settings set SYSTEM FIRST 0 >/dev/null
run orva3-tool settings set SYSTEM LOGO 0 >/dev/null
run orva3 /tmp/tone.wav >"$dir/tmp/player.log" 2>&1 &
runner=$!
sleep 8
player=""
for pid in $(pgrep -P "$runner") $(pgrep -P "$(pgrep -P "$runner" | head -1)" 2>/dev/null); do
  [[ $(readlink "/proc/$pid/exe") == "$dir/usr/bin/orva3" ]] && player=$pid
done
[[ -n "$player" ]] || { cat "$dir/tmp/player.log"; echo "FAIL: the player did not stay up" >&2; exit 1; }
kill -TERM "$player"
wait "$runner" || true
[[ -f "$dir/tmp/data/orva3/orva3_shell.ini" ]] || { echo "FAIL: no state in XDG_DATA_HOME" >&2; exit 1; }
echo "ok - the installed player started in the chroot, stayed up and kept its state in XDG_DATA_HOME"
