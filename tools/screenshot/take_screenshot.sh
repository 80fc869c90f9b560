#!/usr/bin/env bash
# Starts the built TripbookFolder on a virtual X display (Xvfb) and writes a PNG of
# its window. The program gets a scratch HOME that holds the journal
# program's data folder with one lock file, so every control shows its state
# with the folder present; with --missing-folder the folder is left out.
#
# Usage: tools/screenshot/take_screenshot.sh [--missing-folder] [OUTPUT.png] [BUILD_DIR]
#   OUTPUT.png defaults to build/screenshot.png, BUILD_DIR to build/dev.
set -euo pipefail
cd "$(dirname "$0")/../.."

with_folder=1
if [ "${1:-}" = "--missing-folder" ]; then
  with_folder=0
  shift
fi
output="${1:-build/screenshot.png}"
build="${2:-build/dev}"

for binary in "$build/tools/screenshot/tbf_screenshot" "$build/app/TripbookFolder"; do
  [ -x "$binary" ] || { echo "missing $binary: build first (cmake --build --preset dev)" >&2; exit 1; }
done

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
if ((with_folder)); then
  folder="$home/Library/Containers/com.kvarnlund.Tripbook/Data/Kvarnlund AB/Tripbook"
  mkdir -p "$folder"
  touch "$folder/journal.lock"
fi

mkdir -p -m 700 "$home/runtime"
mkdir -p "$(dirname "$output")"

# Xvfb picks a free display itself and reports its number (no race with
# other virtual displays started at the same time).
Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp >"$home/display" 2>"$home/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 100); do
  [ -s "$home/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$home/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$home/display" ] || { echo "Xvfb did not start" >&2; exit 1; }

HOME="$home" XDG_RUNTIME_DIR="$home/runtime" DISPLAY=":$(head -n1 "$home/display")" \
  QT_QPA_PLATFORM=xcb "$build/tools/screenshot/tbf_screenshot" "$output" "$build/app/TripbookFolder"
