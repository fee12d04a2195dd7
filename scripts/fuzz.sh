#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each one, one after the other.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [FILTER]      each target for a bounded time (default 60 s)
#   scripts/fuzz.sh --runs N [FILTER]                  each target for N executions
#   scripts/fuzz.sh --goals [FILTER]                   each target for its goal in tests/fuzz/goals.txt
#   scripts/fuzz.sh --merge [FILTER]                   minimise what was found into the seed corpora
#   scripts/fuzz.sh --table [FILE]                     the totals of every run so far (to FILE too)
# Options that go with the first three: --no-build (use the targets as built), --build-only,
# --nice N (the fuzzers' niceness, default 0), --cap S (stop a target after S seconds even short of
# its runs), --timeout S (one input longer than this is a finding; default 10). FILTER keeps the
# targets whose name contains it.
#
# New inputs are kept in build-fuzz/corpus/<target>/, crashes land in build-fuzz/crashes/, and
# every run appends "target executions seconds findings" to build-fuzz/runs.log; the table adds
# them up per target.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
cd "$root"

mode=seconds seconds=60 runs=0 filter="" build=1 fuzz=1 niceness=0 table_file="" cap=0 timeout=10
while [[ $# -gt 0 ]]; do
  case "$1" in
  --runs) mode=runs runs=$2; shift 2 ;;
  --goals) mode=goals; shift ;;
  --merge) mode=merge build=0; shift ;;
  --table) mode=table build=0 fuzz=0; table_file=${2:-}; shift $(( $# > 1 ? 2 : 1 )) ;;
  --no-build) build=0; shift ;;
  --build-only) fuzz=0; shift ;;
  --nice) niceness=$2; shift 2 ;;
  --cap) cap=$2; shift 2 ;;
  --timeout) timeout=$2; shift 2 ;;
  [0-9]*) seconds=$1; shift ;;
  *) filter=$1; shift ;;
  esac
done

log=build-fuzz/runs.log

print_table() {
  # Totals per target over build-fuzz/runs.log.
  [[ -f $log ]] || { echo "no runs yet" >&2; return 1; }
  awk '{ runs[$1] += $2; secs[$1] += $3; found[$1] += $4 }
       END {
         printf "%-24s %13s %9s %9s %9s\n", "target", "executions", "seconds", "exec/s", "findings"
         for (t in runs)
           printf "%-24s %13d %9d %9d %9d\n", t, runs[t], secs[t], secs[t] ? runs[t] / secs[t] : runs[t], found[t]
       }' "$log" | { read -r header; echo "$header"; sort; }
}

if [[ $mode == table ]]; then
  if [[ -n $table_file ]]; then print_table | tee "$table_file"; else print_table; fi
  exit 0
fi

if [[ $build == 1 ]]; then
  "$here/setup-deps.sh"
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
fi
[[ $fuzz == 1 ]] || exit 0

# A finding stops the target whatever the sanitizer (UBSan reports would only print otherwise).
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

goal_of() {
  local name=${1#fuzz_} g
  g=$(awk -v t="$name" '$1 == t { print $2 }' tests/fuzz/goals.txt 2>/dev/null)
  [[ -z $g ]] && g=$(awk '$1 == "*" { print $2 }' tests/fuzz/goals.txt 2>/dev/null)
  echo "${g:-1000000}"
}

seed_dir_of() {
  find tests/fuzz -type d -path "*/corpus/${1#fuzz_}" 2>/dev/null | head -1
}

mkdir -p build-fuzz/crashes
status=0
table=()
while IFS= read -r bin; do
  name=$(basename "$bin")
  [[ -n "$filter" && "$name" != *"$filter"* ]] && continue
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=$(seed_dir_of "$name")

  if [[ $mode == merge ]]; then
    # Keep the inputs that add coverage (seeds first) and every regress_* input, nothing over
    # 64 KB.
    [[ -n $seeds ]] || { seeds="tests/fuzz/${name#fuzz_}/corpus/${name#fuzz_}"; mkdir -p "$seeds"; }
    out=$(mktemp -d)
    nice -n "$niceness" "$bin" -merge=1 -timeout="$timeout" -rss_limit_mb=2048 "$out" "$seeds" "$corpus" \
      2>"build-fuzz/$name.merge.log" || { echo "!! merge of $name failed" >&2; status=1; rm -rf "$out"; continue; }
    find "$out" -type f -size +64k -delete
    find "$seeds" -maxdepth 1 -type f ! -name 'regress_*' -delete
    cp "$out"/* "$seeds"/ 2>/dev/null || true
    # The merge names its files by their SHA-1: drop the copies of the regression inputs.
    for r in "$seeds"/regress_*; do
      if [[ -f $r ]]; then rm -f "$seeds/$(sha1sum "$r" | cut -c1-40)"; fi
    done
    rm -rf "$out"
    printf '%-24s %5d inputs %8s\n' "$name" "$(find "$seeds" -type f | wc -l)" "$(du -sh "$seeds" | cut -f1)"
    continue
  fi

  limit=(-max_total_time="$seconds")
  what="${seconds}s"
  if [[ $mode == runs ]]; then limit=(-runs="$runs"); what="$runs runs"; fi
  if [[ $mode == goals ]]; then g=$(goal_of "$name"); limit=(-runs="$g"); what="$g runs"; fi
  if [[ $mode != seconds && $cap != 0 ]]; then limit+=(-max_total_time="$cap"); what+=" (at most ${cap}s)"; fi
  echo "== $name for $what"
  crashes_before=$(find build-fuzz/crashes -name "$name-*" | wc -l)
  start=$(date +%s)
  rc=0
  nice -n "$niceness" "$bin" "${limit[@]}" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$name-" "$corpus" ${seeds:+"$seeds"} 2>"build-fuzz/$name.log" || rc=$?
  elapsed=$(( $(date +%s) - start ))
  findings=$(( $(find build-fuzz/crashes -name "$name-*" | wc -l) - crashes_before ))
  if [[ $rc != 0 ]]; then
    echo "!! $name found a problem; see build-fuzz/$name.log and build-fuzz/crashes/" >&2
    status=1
    [[ $findings == 0 ]] && findings=1
  fi
  # The executions: the final statistics, else the last status line (after a crash).
  execs=$(sed -nE 's/^stat::number_of_executed_units: ([0-9]+).*/\1/p' "build-fuzz/$name.log" | tail -1)
  [[ -z $execs ]] && execs=$(grep -oE '^#[0-9]+' "build-fuzz/$name.log" | tail -1 | tr -d '#')
  execs=${execs:-0}
  echo "$name $execs $elapsed $findings" >>"$log"
  table+=("$(printf '%-24s %12s executions in %6s s (%s/s), findings %s' "$name" "$execs" "$elapsed" \
    "$(( elapsed > 0 ? execs / elapsed : execs ))" "$findings")")
done < <(find build-fuzz/tests/fuzz -type f -name 'fuzz_*' -perm -u+x | sort)
if [[ ${#table[@]} -gt 0 ]]; then
  echo "== executions per target"
  printf '%s\n' "${table[@]}"
fi
exit $status
