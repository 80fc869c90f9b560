#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) and runs each
# one for SECONDS (default 20), starting from the seeds in tests/fuzz/corpus/<target>/ and the
# inputs earlier runs kept in build/fuzz/corpus/<target>/. Prints a table of executions and
# findings; a finding is written to build/fuzz/findings/<target>/ and fails the run.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=("$@")
if ((${#targets[@]} == 0)); then
  for binary in build/fuzz/tests/fuzz/fuzz_*; do targets+=("${binary##*/fuzz_}"); done
fi

# One target per processor at a time (TBF_FUZZ_JOBS, default nproc): each still gets SECONDS of
# a processor, and the stage takes a fraction of the time.
jobs="${TBF_FUZZ_JOBS:-$(nproc)}"

fuzz_one() {
  local target="$1"
  local work="build/fuzz/corpus/$target"
  local findings="build/fuzz/findings/$target"
  local seeds="tests/fuzz/corpus/$target"
  mkdir -p "$work" "$findings" "$seeds"
  local status=0
  # The units' texts are Swedish; the fuzzer's output is not read by people, only its stats.
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "build/fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" >"build/fuzz/$target.log" 2>&1 ||
    status=$?
  echo "$status" >"build/fuzz/$target.status"
}

running=0
for target in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

failed=0
printf '%-22s %12s %10s\n' target executions findings
for target in "${targets[@]}"; do
  log="build/fuzz/$target.log"
  findings="build/fuzz/findings/$target"
  status=$(cat "build/fuzz/$target.status")
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  found=$(find "$findings" -type f | wc -l)
  printf '%-22s %12s %10s\n' "$target" "${runs:-0}" "$found"
  if ((status != 0)); then
    failed=1
    echo "fuzz_$target failed (exit $status); see $log and $findings" >&2
    tail -n 30 "$log" >&2
  fi
done
exit "$failed"
