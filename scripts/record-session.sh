#!/usr/bin/env bash
# Records a session case from the project's emulator:
#   scripts/record-session.sh NAME "EMULATOR OPTIONS" ARGS...
# e.g. scripts/record-session.sh sivrek-32mbit-identify "--kind sivrek-32mbit" identify
# Plays the unit with tripbook-unit-emulator, runs tripbook-unit --json --trace ARGS against it
# in a scratch folder holding the files already in tests/sessions/NAME/ (inputs such as the
# file of write-flash), then makes the case with scripts/session-case.sh and checks that the
# replay printed what the recorded run printed.
set -euo pipefail
# shellcheck source=lib/session-setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session-setup.sh"
if (($# < 3)); then
  echo "usage: $0 NAME \"EMULATOR OPTIONS\" ARGS..." >&2
  exit 2
fi
name="$1"
read -r -a emulator_options <<<"$2"
shift 2
case_dir="$root/tests/sessions/$name"
work="$(mktemp -d)"
emulator_pid=""
trap 'if [[ -n "$emulator_pid" ]]; then kill "$emulator_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
inputs=()
if [[ -d "$case_dir" ]]; then
  while IFS= read -r -d '' file; do
    cp "$file" "$work/"
    inputs+=("$work/${file##*/}")
  done < <(find "$case_dir" -maxdepth 1 -type f ! -name session.trace ! -name 'expected*' -print0)
fi
"$emulator" "${emulator_options[@]}" >"$work/.emulator.out" 2>&1 &
emulator_pid=$!
port="$(device_path "$work/.emulator.out")"
ftdi=()
[[ " ${emulator_options[*]} " == *" --kind pathvane-ftdi"* ]] && ftdi=(--ftdi)
status=0
(cd "$work" && "$unit" --port "$port" "${ftdi[@]}" --json --trace session.trace "$@") \
  >"$work/.recorded.json" || status=$?
kill "$emulator_pid"
wait "$emulator_pid" || true
emulator_pid=""
sed "s#\"$port\"#\"<port>\"#g" "$work/.recorded.json" >"$work/.recorded-normal.json"
"$root/scripts/session-case.sh" "$work/session.trace" "$name" "${inputs[@]}"
if ! diff -u "$work/.recorded-normal.json" "$case_dir/expected.json"; then
  echo "the replay of $name printed something else than the recorded run" >&2
  exit 1
fi
if [[ "$(cat "$case_dir/expected-status")" != "$status" ]]; then
  echo "the replay of $name ended with another exit status than the recorded run ($status)" >&2
  exit 1
fi
