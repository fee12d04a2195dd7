#!/usr/bin/env bash
# Configures and builds the tree into build/ (RelWithDebInfo, Ninja, ccache when present).
# Extra arguments go to the build step, e.g. `scripts/build.sh --target orva3`.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ORVA3_BUILD_DIR:-build}
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" "$@"
