#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice:
# a normal build and one with address and undefined-behaviour sanitizers;
# then runs every fuzz target briefly (TBF_FUZZ_SECONDS each, default 20).
# Prints the time of each stage at the end.
# Usage: scripts/test.sh [dev|asan|fuzz]...   (default: all three)
# TBF_TEST_JOBS sets how many tests run at once (default: four per processor).
set -euo pipefail
cd "$(dirname "$0")/.."

# Processor seconds (user and system) that this shell's finished child processes have used, in
# $cpu. `times` runs in this shell (a command substitution would ask a subshell).
times_file="$(mktemp)"
children_cpu() {
  times >"${times_file}"
  cpu=$(awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] }
    printf "%d", total }' "${times_file}")
}
stage_names=()
stage_seconds=()
stage_cpu=()
stage() {
  local name="$1"
  shift
  local start=$SECONDS
  children_cpu
  local cpu_start=$cpu
  echo "== ${name}"
  "$@"
  children_cpu
  stage_names+=("${name}")
  stage_seconds+=($((SECONDS - start)))
  stage_cpu+=($((cpu - cpu_start)))
}
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
report_times() {
  local status=$?
  ((${#stage_names[@]})) || { rm -f "${times_file}"; return "${status}"; }
  echo "== stage times ($(nproc) processors): wall clock, processor time (user + system)"
  local i
  for i in "${!stage_names[@]}"; do
    printf '%-34s %8s %8s\n' "${stage_names[i]}" "$(minutes "${stage_seconds[i]}")" \
      "$(minutes "${stage_cpu[i]}")"
  done
  children_cpu
  printf '%-34s %8s %8s\n' total "$(minutes "${SECONDS}")" "$(minutes "${cpu}")"
  rm -f "${times_file}"
  return "${status}"
}
trap report_times EXIT

configure_and_build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}

stage "install packages" bash scripts/install-deps.sh

presets=("$@")
((${#presets[@]})) || presets=(dev asan fuzz)

export QT_QPA_PLATFORM=offscreen
# The tests mostly wait (on pseudo-terminals, emulated units, loopback servers and the units'
# prescribed pauses), so several run per processor: on two processors this takes the two test
# stages from about 19 minutes to about 7.
test_jobs="${TBF_TEST_JOBS:-$(($(nproc) * 4))}"
for preset in "${presets[@]}"; do
  if [ "${preset}" = fuzz ]; then
    stage "fuzz: build, ${TBF_FUZZ_SECONDS:-20} s a target" scripts/fuzz.sh "${TBF_FUZZ_SECONDS:-20}"
    continue
  fi
  stage "${preset}: configure, build" configure_and_build "${preset}"
  stage "${preset}: tests" ctest --preset "${preset}" -j "${test_jobs}"
done
