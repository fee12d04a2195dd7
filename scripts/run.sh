#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player with the given arguments.
# Without a display it starts a virtual one (Xvfb) for this run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup-deps.sh"
"$here/build.sh"
player="$here/../${ORVA3_BUILD_DIR:-build}/src/app/orva3"
# A bare file or folder is the convenient form: a file is added ("F"), a folder scanned with its
# subfolders ("U"), both by absolute path so a player already running finds them.
if [[ $# -eq 1 && -e "$1" ]]; then
  target="$(realpath -- "$1")"
  if [[ -d "$target" ]]; then set -- U "$target"; else set -- F "$target"; fi
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run: no display found; starting a virtual one (Xvfb) for this run" >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$player" "$@"
fi
exec "$player" "$@"
