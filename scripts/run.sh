#!/usr/bin/env bash
# Installs what is missing, builds, and starts TripbookFolder together with
# the loopback demo of the support service, so that the send button works on
# a fresh machine: the service answers on this build's REST host and port
# with a certificate of a throw-away authority that only this build trusts.
# A user without a Tripbook data folder gets a small demo folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
demo="$PWD/build/demo"
mkdir -p "$demo"
cmake --preset release -DTBF_EXTRA_TRUST_FILE="$demo/pki/root.pem" >/dev/null
cmake --build --preset release --target TripbookFolder tbf-demo-service

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "TripbookFolder needs a display: set DISPLAY, or start it on a virtual one with: xvfb-run -a scripts/run.sh" >&2
  exit 1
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
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -f "$demo/pki/root.pem" ] && break
  sleep 0.1
done
echo "Archives the demo service receives are kept in $demo/received"

build/release/app/TripbookFolder "$@"
