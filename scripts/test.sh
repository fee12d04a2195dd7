#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
# Extra arguments go to ctest, e.g. `scripts/test.sh -L base`.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup-deps.sh"
"$here/build.sh"
cd "$here/../${ORVA3_BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
exec ctest --output-on-failure -j"$(nproc)" "$@"
