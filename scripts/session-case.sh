#!/usr/bin/env bash
# Turns a session trace (a customer's, or one recorded from the emulator) into a case of the
# session corpus: scripts/session-case.sh TRACE NAME [FILE...]
# It copies the trace and the given input files (those the recorded command reads, such as
# the file of write-flash) to tests/sessions/NAME/, replays the trace through tripbook-unit
# with the recorded command line and keeps that command's --json output as expected.json (and
# its exit status as expected-status). Check expected.json before committing the case.
# Uses the dev build (cmake --build --preset dev).
set -euo pipefail
# shellcheck source=lib/session-setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session-setup.sh"
if (($# < 2)); then
  echo "usage: $0 TRACE NAME [FILE...]" >&2
  exit 2
fi
trace="$(realpath "$1")"
name="$2"
shift 2
case_dir="$root/tests/sessions/$name"
mkdir -p "$case_dir"
[[ "$trace" == "$case_dir/session.trace" ]] || cp "$trace" "$case_dir/session.trace"
for file in "$@"; do
  [[ "$(realpath "$file")" == "$case_dir/${file##*/}" ]] || cp "$file" "$case_dir/"
done

# The recorded command line, without its program, --trace FILE and --port PATH.
command_line="$(sed -n 's/^# command: //p' "$case_dir/session.trace" | head -n 1)"
if [[ -z "$command_line" ]]; then
  echo "$trace has no \"# command:\" line" >&2
  exit 1
fi
eval "recorded=($command_line)"
args=()
for ((i = 1; i < ${#recorded[@]}; i++)); do
  case "${recorded[i]}" in
    --trace | --port) ((i += 1)) ;;
    --trace=* | --port=*) ;;
    *) args+=("${recorded[i]}") ;;
  esac
done
# The corpus replays writes without a backup before them (as the tests do).
[[ " ${args[*]} " == *" --no-backup "* ]] || args=(--no-backup "${args[@]}")

work="$(mktemp -d)"
trap 'kill "$emulator_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
emulator_pid=""
find "$case_dir" -maxdepth 1 -type f ! -name session.trace ! -name 'expected*' -exec cp {} "$work/" \;
"$emulator" --replay "$case_dir/session.trace" >"$work/.replay.out" 2>"$work/.replay.err" &
emulator_pid=$!
port="$(device_path "$work/.replay.out")"
status=0
(cd "$work" && "$unit" --port "$port" "${args[@]}") >"$work/.out.json" || status=$?
replay_status=0
wait "$emulator_pid" || replay_status=$?
emulator_pid=""
if ((replay_status != 0)); then
  cat "$work/.replay.err" >&2
  echo "the replay of $trace did not run to its end (status $replay_status)" >&2
  exit 1
fi
# The replay's device path stands for whatever port the session had.
sed "s#\"$port\"#\"<port>\"#g" "$work/.out.json" >"$case_dir/expected.json"
echo "$status" >"$case_dir/expected-status"
echo "tests/sessions/$name: $(grep -c '^[0-9]' "$case_dir/session.trace") events, exit status $status"
