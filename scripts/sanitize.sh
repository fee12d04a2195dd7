#!/usr/bin/env bash
# Builds the tree with gcc's AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/
# (tests on, benchmarks off) and runs every test there; a test program stops at its first finding.
#   scripts/sanitize.sh [CTEST_ARGUMENTS...]     e.g. scripts/sanitize.sh -R burner
# ORVA3_SANITIZE_JOBS sets the build's parallel jobs (default: ninja's own choice).
# ORVA3_SANITIZE_LEAKS=1 turns leak detection on (see below).
# A command of its own, not part of scripts/test.sh: a fresh build takes long.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
"$here/setup-deps.sh"
cd "$root"
if [[ ! -f build-sanitize/build.ninja ]]; then
  # -O1 keeps the stack traces readable and the instrumented build much faster to compile;
  # -g1 is enough for file:line in the reports.
  CC=gcc CXX=g++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DORVA3_SANITIZE=ON -DORVA3_BUILD_TESTS=ON -DORVA3_BUILD_BENCH=OFF
fi
cmake --build build-sanitize ${ORVA3_SANITIZE_JOBS:+-j"$ORVA3_SANITIZE_JOBS"}

# halt_on_error: the first finding fails the test that met it.
# Leaks are off by default: the whole suite has not yet run clean with them on, and a leak report
# of Qt's or the system libraries' process-long caches would hide the findings that matter.
# With ORVA3_SANITIZE_LEAKS=1 they are on, with sanitize/lsan.supp for those libraries; Qt's
# glib event loop is off then so glib frames never sit above our own allocations.
leaks=${ORVA3_SANITIZE_LEAKS:-0}
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=$leaks"
export LSAN_OPTIONS="suppressions=$here/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen QT_NO_GLIB=1
cd build-sanitize
exec ctest --output-on-failure -j"$(nproc)" "$@"
