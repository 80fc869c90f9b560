#!/usr/bin/env bash
# Runs a program on its own virtual X display (Xvfb) with a private D-Bus session and the
# accessibility bus of at-spi2-core started on it, so that the program's Qt windows are seen by
# AT-SPI clients as a screen reader sees them. Everything started here ends with the program.
#
# Usage: with_accessibility_bus.sh AT_SPI_BUS_LAUNCHER PROGRAM [ARGUMENTS...]
set -euo pipefail
launcher="$1"
shift

dir="$(mktemp -d)"
pids=()
cleanup() {
  local status=$?
  local k
  for ((k = ${#pids[@]} - 1; k >= 0; k--)); do
    kill "${pids[k]}" 2>/dev/null || true
    wait "${pids[k]}" 2>/dev/null || true
  done
  rm -rf "$dir"
  return "$status"
}
trap cleanup EXIT

# Waits (up to 60 s, a busy machine may be slow) until the command succeeds.
wait_until() {
  local what="$1"
  shift
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  echo "$what did not start" >&2
  for log in "$dir"/*.log; do cat "$log" >&2; done
  return 1
}

# Xvfb picks a free display itself and reports its number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
pids+=($!)
wait_until Xvfb test -s "$dir/display"
export DISPLAY=":$(head -n1 "$dir/display")"

dbus-daemon --session --nofork --print-address=3 3>"$dir/address" >"$dir/dbus.log" 2>&1 &
pids+=($!)
wait_until dbus-daemon test -s "$dir/address"
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$dir/address")"
export DBUS_SESSION_BUS_ADDRESS

mkdir -p -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime"
"$launcher" --launch-immediately >"$dir/launcher.log" 2>&1 &
pids+=($!)
has_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"
}
wait_until at-spi-bus-launcher has_bus

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
