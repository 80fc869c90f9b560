#!/usr/bin/env bash
# Installs what is missing, builds, and starts TripbookFolder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target TripbookFolder

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "TripbookFolder needs a display: set DISPLAY, or start it on a virtual one with: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
exec build/release/app/TripbookFolder "$@"
