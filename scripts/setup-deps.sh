#!/usr/bin/env bash
# Installs every Debian package the tree needs to build, run and test.
# Idempotent: when everything is present it touches neither apt nor the network.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git clang clang-format
  # Qt 6 and what its CMake packages look for
  qt6-base-dev qt6-base-dev-tools libgl-dev libvulkan-dev
  # OpenGL video without a GPU (Mesa's llvmpipe under Xvfb)
  libgl1-mesa-dri
  # media
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libopenmpt-dev libsdl2-dev libcdio-dev libcdio-paranoia-dev
  libmp3lame-dev libvorbis-dev libogg-dev zlib1g-dev
  # discs, video, hotkeys
  libburn-dev libisofs-dev libisoburn-dev libmpv-dev libxcb1-dev libxcb-keysyms1-dev
  libxkbcommon-dev
  # the video benchmark runs mpv itself; the desktop check drives the program with xdotool
  mpv xdotool imagemagick
  # the example add-on's desktop notifications
  libnotify-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils fonts-dejavu-core
  # a window manager: window placement is checked under a real frame
  openbox
  ffmpeg flac lame vorbis-tools mp3val sox id3v2 eyed3 python3-mutagen python3-numpy
  libtag1-dev hyperfine
  # the built-in FLAC and Opus encoders; outside tools the format tests compare with
  libflac-dev libopusenc-dev libopus-dev opus-tools wavpack
  # recording: the sound server's inputs (headers for the types), a private server in tests
  libpulse-dev pulseaudio pulseaudio-utils
  # disc image readers for the burner tests
  xorriso genisoimage libarchive-tools libcdio-utils bchunk util-linux
  # a notification daemon for the add-on tests
  dunst dbus
  # the desktop tests: an MPRIS2 client, another program holding a key, a mock portal
  playerctl xbindkeys python3-dbusmock
  # the durability tests talk to the running player over a private session bus
  python3-dbus
  # the context-menu tests: GLib's key-file reader and the desktop-entry checker
  libglib2.0-dev desktop-file-utils
  # the desktop integration: the MIME database tool, gio to read defaults back, SVG icons in Qt
  shared-mime-info libglib2.0-bin libqt6svg6
  # the hotkey benchmark presses keys through XTest
  libxcb-xtest0-dev
  # packaging: PNG icons drawn from the SVG, the .deb's library dependencies, and the package
  # test's validators and tracer
  librsvg2-bin dpkg-dev appstream strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup-deps: installing ${missing[*]}" >&2
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
