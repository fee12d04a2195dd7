#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player with the given arguments.
# Without a display it starts a virtual one (Xvfb) for this run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup-deps.sh"
# Only the player and what it loads (the media module comes with it); tests and benchmarks are
# built by scripts/test.sh.
"$here/build.sh" --target orva3
player="$here/../${ORVA3_BUILD_DIR:-build}/src/app/orva3"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run: no display found; starting a virtual one (Xvfb) for this run" >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$player" "$@"
fi
exec "$player" "$@"
