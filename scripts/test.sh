#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice:
# a normal build and one with address and undefined-behaviour sanitizers;
# then runs every fuzz target briefly (TBF_FUZZ_SECONDS each, default 20).
# Usage: scripts/test.sh [dev|asan|fuzz]...   (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

presets=("$@")
((${#presets[@]})) || presets=(dev asan fuzz)

export QT_QPA_PLATFORM=offscreen
for preset in "${presets[@]}"; do
  if [ "${preset}" = fuzz ]; then
    echo "== fuzz: ${TBF_FUZZ_SECONDS:-20} s a target"
    scripts/fuzz.sh "${TBF_FUZZ_SECONDS:-20}"
    continue
  fi
  echo "== ${preset}: configure and build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}"
  echo "== ${preset}: tests"
  ctest --preset "${preset}" -j "$(nproc)"
done
