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
if [[ -n "$filter" ]]; then
  # Only the targets the filter names: a whole fuzz build takes long.
  mapfile -t wanted < <(ninja -C build-fuzz -t targets all |
    sed -nE 's/^(fuzz_[A-Za-z0-9_]+): phony$/\1/p' | grep -F -- "$filter" | sort -u)
  [[ ${#wanted[@]} -gt 0 ]] && cmake --build build-fuzz --target "${wanted[@]}"
else
  cmake --build build-fuzz
fi
mkdir -p build-fuzz/crashes
status=0
table=()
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
  # "Done N runs in S second(s)" at a normal end; the last status line's count after a crash.
  runs=$(sed -nE 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1 \2/p' "build-fuzz/$name.log" | tail -1)
  [[ -z "$runs" ]] && runs="$(grep -oE '^#[0-9]+' "build-fuzz/$name.log" | tail -1 | tr -d '#') ?"
  table+=("$(printf '%-28s %12s executions in %s s' "$name" ${runs:-0 ?})")
done < <(find build-fuzz/tests/fuzz -type f -name 'fuzz_*' -perm -u+x | sort)
echo "== executions per target"
printf '%s\n' "${table[@]}"
exit $status
