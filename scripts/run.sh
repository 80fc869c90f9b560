#!/usr/bin/env bash
# Installs what is missing, builds, and starts a window together with loopback stand-ins for
# what it talks to, so that it works on a fresh machine; the stand-ins are taken down when the
# window ends, and also when this script is told to stop (SIGTERM, Ctrl-C).
#
#   scripts/run.sh [OPTIONS]       TripbookFolder with the demo of the support service: the
#                                  service answers on this build's REST host and port with a
#                                  certificate of a throw-away authority that only this build
#                                  trusts. A user without a Tripbook data folder gets a small
#                                  demo folder.
#   scripts/run.sh unit [OPTIONS]  TripbookUnit on an emulated sample unit (its journal, speed
#                                  cameras and personal positions, a GPS receiver behind it)
#                                  and the loopback web server and REST service, which offer
#                                  it a database and a firmware image; the unit's backups are
#                                  kept in build/demo/unit-store.
# OPTIONS go to the window.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=folder
if [ "${1:-}" = unit ]; then
  mode=unit
  shift
fi

bash scripts/install-deps.sh
demo="$PWD/build/demo"
mkdir -p "$demo"
cmake --preset release -DTBF_EXTRA_TRUST_FILE="$demo/pki/root.pem" >/dev/null
if [ "$mode" = unit ]; then
  cmake --build --preset release --target TripbookUnit tbf-unit-demo
else
  cmake --build --preset release --target TripbookFolder tbf-demo-service
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  hint="xvfb-run -a scripts/run.sh"
  [ "$mode" = folder ] || hint="$hint unit"
  echo "The window needs a display: set DISPLAY, or start it on a virtual one with: $hint" >&2
  exit 1
fi

# What runs in the background, each ended by its process id when the script ends.
children=()
stop_children() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
  children=()
}
trap stop_children EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# run_window PROGRAM ARGS...: the window in the background, waited for, so that a signal to this
# script is handled at once (a foreground program would hold it back until it ends).
run_window() {
  "$@" &
  local window=$!
  children+=("$window")
  local status=0
  wait "$window" || status=$?
  return "$status"
}

if [ "$mode" = unit ]; then
  log="$demo/unit-demo.log"
  build/release/tools/demo-service/tbf-unit-demo "$demo/unit-pki" >"$log" 2>&1 &
  children+=($!)
  for _ in $(seq 300); do
    grep -q '^trust root: ' "$log" && break
    kill -0 "${children[0]}" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '^trust root: ' "$log" || { echo "the emulated unit did not start:" >&2; cat "$log" >&2; exit 1; }
  device=$(sed -n 's/^device //p' "$log")
  web_server=$(sed -n 's/^web server //p' "$log")
  service=$(sed -n 's/^service //p' "$log")
  trust=$(sed -n 's/^trust root: //p' "$log")
  echo "Emulated unit on $device; web server $web_server, REST service $service"
  # The emulated unit's backups stay with the demo, out of the user's own store.
  run_window build/release/unit-window/TripbookUnit --port "$device" --web-server "$web_server" \
    --service "$service" --trust "$trust" --data-dir "$demo/unit-store" "$@"
  exit
fi

data_folder="Library/Containers/com.kvarnlund.Tripbook/Data/Kvarnlund AB/Tripbook"
if [ ! -d "${HOME:-}/$data_folder" ]; then
  export HOME="$demo/home"
  echo "No Tripbook data folder here; using a demo one in $HOME"
  mkdir -p "$HOME/$data_folder/backup"
  head -c 200000 /dev/urandom >"$HOME/$data_folder/Trips2024.bin"
  head -c 50000 /dev/urandom >"$HOME/$data_folder/Trips2025.bin"
  printf 'Arbete\nPrivat\n' >"$HOME/$data_folder/category.dat"
  head -c 20000 /dev/urandom >"$HOME/$data_folder/backup/Trips2023.bin"
  : >"$HOME/$data_folder/Tripbook.lock"
fi

build/release/tools/demo-service/tbf-demo-service "$demo/pki" "$demo/received" &
children+=($!)
for _ in $(seq 50); do
  [ -f "$demo/pki/root.pem" ] && break
  sleep 0.1
done
echo "Archives the demo service receives are kept in $demo/received"

run_window build/release/app/TripbookFolder "$@"
