#!/usr/bin/env bash
# Writes a picture of every page of TripbookUnit's window (docs/unit-window.md): the window is
# built as the program builds it, connects to an emulated Sivrek journal unit on a
# pseudo-terminal and reaches the maker's servers on loopback; each page is shown after the
# actions a user would take first on it. The window draws itself (Qt's offscreen platform), so
# no display is needed.
#
# Usage: tools/screenshot/take_unit_window_screenshots.sh [OUTPUT_DIR] [BUILD_DIR]
#   OUTPUT_DIR defaults to build/unit-window-screenshots, BUILD_DIR to build/dev.
set -euo pipefail
cd "$(dirname "$0")/../.."

output="${1:-build/unit-window-screenshots}"
build="${2:-build/dev}"
binary="$build/tools/screenshot/tbf_unit_window_screenshots"
[ -x "$binary" ] || { echo "missing $binary: build first (cmake --build --preset dev)" >&2; exit 1; }

runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
# The journal's times are shown in local time: that of the units' home market.
zone=UTC
[ -e /usr/share/zoneinfo/Europe/Stockholm ] && zone=Europe/Stockholm
TZ="$zone" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$binary" "$output"
