#!/usr/bin/env bash
# Runs the tests that use pseudo-terminals, emulated units and loopback servers (labels
# sessions, link, unit_window, fault_injection and cli) again and again while busy loops keep
# every processor loaded, and counts the failures. A suite that passes only on a quiet machine
# fails here.
# Usage: scripts/soak-tests.sh [--runs N] [--load N] [--jobs N] [--preset NAME] [--no-build]
#   --runs N     runs of the labels (default 20)
#   --load N     busy loops started beside the tests (default: one per processor; 0: none)
#   --jobs N     tests at once (default: four per processor, as scripts/test.sh)
#   --preset     the build to test (default dev)
#   --no-build   test the build as it is
# Exit status: 0 when every run passed, 1 when one failed, 2 wrong usage.
set -euo pipefail
cd "$(dirname "$0")/.."

labels='^(sessions|link|unit_window|fault_injection|cli)$'
runs=20
load=$(nproc)
jobs=$(($(nproc) * 4))
preset=dev
build=1
usage() {
  sed -n '6,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
number() { [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "$1 needs a number" >&2; usage; }; }
while (($#)); do
  case "$1" in
    --runs) number "$1" "${2:-}"; runs=$2; shift 2 ;;
    --load) number "$1" "${2:-}"; load=$2; shift 2 ;;
    --jobs) number "$1" "${2:-}"; jobs=$2; shift 2 ;;
    --preset) [ -n "${2:-}" ] || usage; preset=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    *) usage ;;
  esac
done
((runs > 0 && jobs > 0)) || usage

if ((build)); then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
fi
export QT_QPA_PLATFORM=offscreen

logs="build/soak"
rm -rf "$logs"
mkdir -p "$logs"

# The load: plain busy loops, each ended by its own process id.
busy=()
stop_load() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_load EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq "$load"); do
  bash -c 'while :; do :; done' &
  busy+=($!)
done

load_average() { cut -d' ' -f1 /proc/loadavg; }
echo "== soak: ${runs} runs of labels ${labels} with ${load} busy loops, ctest -j ${jobs}, $(nproc) processors"
echo "   before: $(uptime)"
failed_runs=0
tests_run=0
for run in $(seq "$runs"); do
  log="$logs/run-${run}.log"
  start=$SECONDS
  status=0
  ctest --preset "$preset" -L "$labels" -j "$jobs" --output-on-failure >"$log" 2>&1 || status=$?
  count=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log")
  tests_run=$((tests_run + ${count:-0}))
  if ((status == 0)); then
    printf 'run %3d: passed, %d tests, %4d s, load %s\n' "$run" "${count:-0}" \
      $((SECONDS - start)) "$(load_average)"
  else
    failed_runs=$((failed_runs + 1))
    printf 'run %3d: FAILED, %4d s, load %s (%s):\n' "$run" $((SECONDS - start)) \
      "$(load_average)" "$log"
    sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - /    /p'
  fi
done
echo "   after: $(uptime)"
echo "== soak: ${failed_runs} of ${runs} runs failed (${tests_run} tests run in all)"
((failed_runs == 0))
