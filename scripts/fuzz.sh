#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET_NAME_FILTER]
# New inputs are kept in build-fuzz/corpus/<target>/; crashes land in build-fuzz/crashes/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
seconds=${1:-60}
filter=${2:-}
"$here/setup-deps.sh"
cd "$root"
if [[ ! -f build-fuzz/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVA3_FUZZ=ON -DORVA3_BUILD_TESTS=OFF -DORVA3_BUILD_BENCH=OFF
fi
cmake --build build-fuzz
mkdir -p build-fuzz/crashes
status=0
while IFS= read -r bin; do
  name=$(basename "$bin")
  [[ -n "$filter" && "$name" != *"$filter"* ]] && continue
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  while IFS= read -r d; do seeds+=("$d"); done < <(find tests/fuzz -type d -path "*/corpus/${name#fuzz_}" 2>/dev/null)
  echo "== $name for ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="build-fuzz/crashes/$name-" "$corpus" "${seeds[@]}" 2>"build-fuzz/$name.log"; then
    echo "!! $name found a problem; see build-fuzz/$name.log and build-fuzz/crashes/" >&2
    status=1
  fi
  grep -E '^#[0-9]+.*(DONE|pulse)' "build-fuzz/$name.log" | tail -1 || true
done < <(find build-fuzz/tests/fuzz -type f -name 'fuzz_*' -perm -u+x | sort)
exit $status
