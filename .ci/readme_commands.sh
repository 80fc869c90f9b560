#!/usr/bin/env bash
# CI: the other commands the README, docs/development.md and docs/performance.md show, after
# scripts/test.sh (which leaves the dev and fuzz builds): the release build and the Debian
# package as the README's Install section makes them, the benchmarks with their smallest
# settings, the screenshots, the fault-injection tests, a short named fuzz run, the emulator by
# hand, a session of the command-line host against the emulator and the loopback support
# service, the session traces, scripts/run.sh and scripts/run.sh unit on a virtual display, and
# a short soak of the suite under load.
# CI treats warnings as errors also in the release build; a user's release build does not.
set -euo pipefail
cd "$(dirname "$0")/.."

ci="build/ci"
rm -rf "$ci"
mkdir -p "$ci"
export QT_QPA_PLATFORM=offscreen

stage_names=()
stage_seconds=()
stage() {
  local name="$1"
  shift
  local start=$SECONDS
  echo "== ${name}"
  "$@"
  stage_names+=("${name}")
  stage_seconds+=($((SECONDS - start)))
}
report_times() {
  local status="$1"
  echo "== README command stage times (wall clock, $(nproc) processors)"
  local i
  for i in "${!stage_names[@]}"; do
    printf '%-28s %4d:%02d\n' "${stage_names[i]}" $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60))
  done
  ((status == 0)) || echo "failed in the stage after the last one listed" >&2
  return "${status}"
}

# Servers and emulators a stage starts in the background; whatever is still running when the
# script ends, also in a failed stage, is taken down.
background=()
stop_background() {
  local pid
  for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${background[@]}"; do wait "$pid" 2>/dev/null || true; done
  background=()
}
on_exit() {
  local status=$?
  stop_background
  report_times "$status"
}
trap on_exit EXIT

# start_program LOG SED_EXPRESSION COMMAND...: starts COMMAND in the background with its output
# in LOG and waits until LOG has a line the expression prints (sed -n). The process is left in
# $started, the printed part of its line in $found.
start_program() {
  local log="$1" expression="$2"
  shift 2
  "$@" >"$log" 2>&1 &
  started=$!
  background+=("$started")
  found=""
  for _ in $(seq 300); do
    found=$(sed -n "$expression" "$log" | head -n 1)
    [ -n "$found" ] && return 0
    kill -0 "$started" 2>/dev/null || break
    sleep 0.1
  done
  echo "$1 printed no line for '$expression':" >&2
  cat "$log" >&2
  return 1
}
# wait_program PID: waits until it ends by itself; returns its exit status.
wait_program() {
  local pid="$1" status=0 kept=() other
  wait "$pid" || status=$?
  for other in "${background[@]}"; do [ "$other" = "$pid" ] || kept+=("$other"); done
  background=("${kept[@]}")
  return "$status"
}
# stop_program PID: SIGTERM, as Ctrl-C or a session's end would stop it; returns its exit status.
stop_program() {
  kill "$1" 2>/dev/null || true
  wait_program "$1"
}
# The path an emulator prints on its first line: "device PATH" or "device PATH (/dev/pts/N)".
device_line='s/^device \([^ ]*\).*/\1/p'

install_section() {
  # A stale demo trust file from scripts/run.sh must not end up in the package.
  cmake --preset release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DTBF_EXTRA_TRUST_FILE= >/dev/null
  cmake --build --preset release
  rm -rf build/package
  cpack -G DEB -B build/package --config build/release/CPackConfig.cmake
  local deb=build/package/tripbookfolder_1.0_amd64.deb
  lintian --fail-on=error --tag-display-limit 0 "$deb"
  # What `apt install ./PACKAGE` would do, without changing this machine.
  apt-get install --simulate "./$deb" >"$ci/apt-simulate.log"
  grep -q "^Inst tripbookfolder" "$ci/apt-simulate.log"
  cmake --install build/release --prefix "$PWD/$ci/prefix" >/dev/null
  local file
  for file in bin/tripbook-unit bin/TripbookFolder bin/TripbookUnit bin/tripbook-unit-emulator \
    lib/udev/rules.d/60-tripbook-unit.rules share/man/man1/tripbook-unit.1.gz \
    share/man/man1/TripbookUnit.1.gz; do
    [ -e "$ci/prefix/$file" ] || { echo "cmake --install left out $file" >&2; return 1; }
  done
  # "plug the unit in and run tripbook-unit ports": one line a bridge, or that there is none.
  "$ci/prefix/bin/tripbook-unit" ports >"$ci/ports.out"
  [ -s "$ci/ports.out" ]
  if grep -Evx 'no accepted USB serial bridge found|/dev/[^ ]+  [0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}(  FTDI)?(  banned)?  (may open|no access.*|busy|missing|cannot open: .*)' \
    "$ci/ports.out" >&2; then
    echo "tripbook-unit ports printed the lines above" >&2
    return 1
  fi
}

benchmarks() {
  cmake --build --preset release --target packing_bench upload_bench serial_read_bench \
    flash_read_bench flash_read_link_bench flash_write_link_bench journal_bench flash_check_bench
  build/release/bench/packing/packing_bench --mib 2 --runs 1 --shape both
  build/release/bench/upload/upload_bench --mib 2 --runs 1 --pack-mib 2
  # One round on a shared machine says nothing about the target: its "below target" (2) passes
  # here, lost or changed bytes (1) do not.
  local status=0
  build/release/bench/serial/serial_read_bench --rounds 1 || status=$?
  ((status == 0 || status == 2)) || return "$status"
  build/release/bench/flash_read/flash_read_bench
  # The bridge models on their smallest unit; the whole run takes minutes.
  build/release/bench/flash_read/flash_read_link_bench --op all --kind pathvane-ftdi-4800
  build/release/bench/flash_write/flash_write_link_bench --kind pathvane
  build/release/bench/journal/journal_bench --points 10000 --runs 1
  build/release/bench/flash_check/flash_check_bench
}

screenshot() {
  cmake --build --preset dev
  tools/screenshot/take_screenshot.sh "$ci/screenshot.png"
  tools/screenshot/take_screenshot.sh --missing-folder "$ci/missing-folder.png"
  [ -s "$ci/screenshot.png" ] && [ -s "$ci/missing-folder.png" ]
  tools/screenshot/take_unit_window_screenshots.sh "$ci/unit-window"
  [ -n "$(find "$ci/unit-window" -name '*.png' -size +1k)" ]
}

fuzz_named() {
  scripts/fuzz.sh 5 flash_check rest_answer
  # Reproducing an input, as for a finding: a seed must run through cleanly.
  local seed
  seed=$(find tests/fuzz/corpus/flash_check -type f | head -n 1)
  build/fuzz/tests/fuzz/fuzz_flash_check "$seed"
}

# "The support service on loopback" as docs/development.md starts it, on a free port (8443, the build's
# REST port, may be another checkout's demo service). Leaves the service in $service and its
# port in $service_port.
start_support_service() {
  cmake --build --preset dev --target tbf-support-service
  start_program "$ci/service.log" 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' \
    build/dev/tools/support-service/tbf-support-service --pki "$ci/demo-pki" \
    --build-credentials --port 0 --store "$ci/received"
  service=$started
  service_port=$found
  grep -qx "trust root: $ci/demo-pki/root.pem" "$ci/service.log"
}

# The "session against the emulator" of docs/development.md, checked line by line, the firmware check
# against the loopback support service included.
cli_session() {
  cmake --build --preset dev --target tripbook-unit unit-emulator unit-sample-images
  build/dev/tools/unit-emulator/tripbook-unit-sample-images --kind sivrek-pic32 \
    "$ci/sample.flash" "$ci/sample.eeprom"
  start_support_service
  start_program "$ci/emulator.log" "$device_line" \
    build/dev/tools/unit-emulator/tripbook-unit-emulator --kind sivrek-pic32 --tripbook \
    --flash "$ci/sample.flash" --eeprom "$ci/sample.eeprom"
  local emulator=$started port=$found
  local cli=build/dev/cli/tripbook-unit
  "$cli" --port "$port" identify >"$ci/identify.out"
  local line
  for line in "family: Sivrek" "model: 4" "name: Sivrek" "version: 1.9 Tripbook Cam" \
    "memory_type: 128Mbit"; do
    grep -qx "$line" "$ci/identify.out" || { echo "identify printed no '$line'" >&2; return 1; }
  done
  "$cli" --port "$port" eeprom --save "$ci/unit.eeprom" >/dev/null
  "$cli" --port "$port" read-flash 0 0x10000 -o "$ci/start.bin"
  [ "$(stat -c %s "$ci/start.bin")" = 65536 ]
  "$cli" --port "$port" --json dump -o "$ci/whole.bin" >"$ci/dump.json"
  grep -q '"ok": true' "$ci/dump.json"
  grep -q '"bytes": 16777216' "$ci/dump.json"
  "$cli" --sivrek-type 010901000206 --eeprom "$ci/unit.eeprom" eeprom >/dev/null
  [ "$("$cli" country 59.33 18.06)" = se ]
  "$cli" --port "$port" journal --format gpx >"$ci/journal.gpx"
  [ "$(grep -c '<trk>' "$ci/journal.gpx")" = 4 ]
  grep -q '<time>2026-05-01T06:00:00Z</time>' "$ci/journal.gpx"
  grep -q '<time>2026-05-01T07:10:00Z</time>' "$ci/journal.gpx"
  "$cli" --port "$port" positions --kml "$ci/positions.kml" >"$ci/positions.out"
  grep -qx "3 personal positions, 0 left out for bad coordinates, 40 positions in the unit's memory" \
    "$ci/positions.out"
  grep -q '^Lat: 59.32930 Lon: 18.06860 hastighet: 50 riktning: sydväst Landkod: se$' \
    "$ci/positions.out"
  [ "$(grep -c '<Placemark>' "$ci/positions.kml")" = 3 ]
  local SERVICE_PORT=$service_port
  [ "$("$cli" --port "$port" --service "localhost:$SERVICE_PORT" \
    --trust "$ci/demo-pki/root.pem" firmware-check)" = "the firmware is acceptable" ]
  stop_program "$emulator"
  # Told to stop, the service ends cleanly and lists what it received (nothing here).
  stop_program "$service"
  [ "$(tail -n 1 "$ci/service.log")" = "listening on 127.0.0.1:$service_port" ]
}

# "Serial link and unit emulator": the emulator by hand with fixed answers, where a host opens
# the pseudo-terminal itself, and a whole unit whose flash is saved when it stops.
emulator_by_hand() {
  cmake --build --preset dev --target tripbook-unit unit-emulator unit-sample-images
  local emulator=build/dev/tools/unit-emulator/tripbook-unit-emulator
  start_program "$ci/answer.log" "$device_line" "$emulator" --answer 0D=4F4B0D --vanish-after 60000
  local answering=$started pts=$found
  stty -F "$pts" raw -echo
  local answer
  exec 3<>"$pts"
  printf '\r' >&3
  answer=$(timeout 10 dd bs=1 count=3 <&3 2>/dev/null | od -An -tx1 | tr -d ' \n') || true
  exec 3>&-
  [ "$answer" = 4f4b0d ] || { echo "the emulator answered '$answer' to 0D" >&2; return 1; }
  grep -qx "host 0D" "$ci/answer.log" || { cat "$ci/answer.log" >&2; return 1; }
  stop_program "$answering"

  build/dev/tools/unit-emulator/tripbook-unit-sample-images --kind sivrek-pic32 \
    "$ci/image.bin" "$ci/image.eeprom"
  start_program "$ci/save-flash.log" "$device_line" \
    "$emulator" --kind sivrek-pic32 --flash "$ci/image.bin" --save-flash "$ci/out.bin"
  local unit=$started port=$found
  head -c 4096 /dev/urandom >"$ci/written.bin"
  build/dev/cli/tripbook-unit --port "$port" write-flash 0x40000 "$ci/written.bin" --verify
  stop_program "$unit"
  [ "$(stat -c %s "$ci/out.bin")" = 16777216 ]
  cmp -n "$(stat -c %s "$ci/image.bin")" "$ci/image.bin" "$ci/out.bin"
  cmp -i 262144:0 -n 4096 "$ci/out.bin" "$ci/written.bin"
}

# A session recorded with --trace and replayed by the emulator gives the same --json answer;
# session-case.sh makes a corpus case of that trace and record-session.sh one of its own (both
# removed again: CI leaves the tree as it was).
session_traces() {
  cmake --build --preset dev --target tripbook-unit unit-emulator
  local emulator=build/dev/tools/unit-emulator/tripbook-unit-emulator
  local cli=build/dev/cli/tripbook-unit
  start_program "$ci/trace-emulator.log" "$device_line" "$emulator" --kind pathvane
  local unit=$started port=$found
  "$cli" --json --trace "$ci/identify.trace" --port "$port" identify >"$ci/recorded.json"
  stop_program "$unit"
  start_program "$ci/replay.log" "$device_line" "$emulator" --replay "$ci/identify.trace"
  local replay=$started
  port=$found
  "$cli" --json --port "$port" identify >"$ci/replayed.json"
  # The replay ends by itself, with 0, when the host has heard the whole trace.
  local status=0
  wait_program "$replay" || status=$?
  ((status == 0)) || { cat "$ci/replay.log" >&2; return "$status"; }
  # The answers name the port they were heard on; everything else must be the same.
  diff <(grep -v '"port":' "$ci/recorded.json") <(grep -v '"port":' "$ci/replayed.json")
  local name
  for name in ci-readme-trace ci-readme-record; do
    [ ! -e "tests/sessions/$name" ] || { echo "tests/sessions/$name is in the way" >&2; return 1; }
  done
  scripts/session-case.sh "$ci/identify.trace" ci-readme-trace >/dev/null || status=$?
  if ((status == 0)); then
    diff <(grep -v '"port":' "$ci/recorded.json") \
      <(grep -v '"port":' tests/sessions/ci-readme-trace/expected.json) || status=1
  fi
  rm -rf tests/sessions/ci-readme-trace
  scripts/record-session.sh ci-readme-record "--kind sivrek-32mbit" identify >/dev/null || status=$?
  [ -s tests/sessions/ci-readme-record/expected.json ] || status=1
  rm -rf tests/sessions/ci-readme-record
  return "$status"
}

# The test selections the documents name: scripts/test.sh has run them with the whole suite; here
# each must still select tests.
test_selections() {
  local selection count
  for selection in "-L install" "-L fault_injection" "-L server_content" \
    "-R Personal|Install|DatabaseInfo"; do
    # shellcheck disable=SC2086
    count=$(ctest --preset dev -N $selection | sed -n 's/^Total Tests: //p')
    ((count > 0)) || { echo "ctest --preset dev $selection selects no test" >&2; return 1; }
    echo "ctest --preset dev $selection: $count tests"
  done
}

vault_encode() {
  cmake --build --preset dev --target tbf-vault-encode
  local stored
  stored=$(printf 'secret\n' | build/dev/tools/vault-encode/tbf-vault-encode --id sidApiPassword)
  [[ "$stored" =~ ^[0-9A-F]+$ ]] || { echo "tbf-vault-encode printed '$stored'" >&2; return 1; }
}

# scripts/run.sh runs the window until it is closed: on a virtual display it must come up with
# the demo service answering over TLS; then the program is told to quit (SIGTERM, as a session
# ends it) and the script must take the demo service down with it.
run_script() {
  local log="$ci/run.log"
  setsid xvfb-run -a scripts/run.sh >"$log" 2>&1 &
  local session=$!
  local up=0
  for _ in $(seq 900); do
    if grep -q "Archives the demo service receives" "$log"; then
      up=1
      break
    fi
    kill -0 "$session" 2>/dev/null || break
    sleep 1
  done
  local status=0
  local window=""
  if ((up)); then
    sleep 5
    window=$(ps -s "$session" -o pid=,comm= | awk '$2 == "TripbookFolder" { print $1 }')
    # Any HTTP answer will do: it shows the TLS handshake with the demo authority worked.
    curl -s -o /dev/null --cacert build/demo/pki/root.pem https://localhost:8443/ ||
      { echo "the demo service does not answer over TLS" >&2; status=1; }
  fi
  if [ -z "$window" ]; then
    echo "scripts/run.sh did not bring the window up" >&2
    status=1
  else
    kill -TERM "$window"
    for _ in $(seq 30); do
      kill -0 "$session" 2>/dev/null || break
      sleep 1
    done
    if ps -s "$session" -o args= | grep -q "tbf-demo-service "; then
      echo "the demo service outlived scripts/run.sh" >&2
      status=1
    fi
  fi
  kill -- -"$session" 2>/dev/null || true
  wait "$session" 2>/dev/null || true
  ((status == 0)) || cat "$log" >&2
  return "$status"
}

# scripts/run.sh unit: on a virtual display the window must come up and open the emulated unit
# (the pseudo-terminal behind the demo's device path is among its open files) with the web
# server answering over TLS; then the script is told to stop (SIGTERM) and must take the window,
# the emulated unit and the servers down with it.
run_unit_script() {
  local log="$ci/run-unit.log"
  setsid xvfb-run -a scripts/run.sh unit >"$log" 2>&1 &
  local session=$!
  local status=0 device="" pts="" window="" opened=0
  for _ in $(seq 900); do
    device=$(sed -n 's/^Emulated unit on \([^;]*\);.*/\1/p' "$log")
    [ -n "$device" ] && break
    kill -0 "$session" 2>/dev/null || break
    sleep 1
  done
  if [ -n "$device" ]; then
    pts=$(readlink -f "$device")
    for _ in $(seq 60); do
      window=$(ps -s "$session" -o pid=,comm= | awk '$2 == "TripbookUnit" { print $1 }')
      if [ -n "$window" ] && [ -n "$(find "/proc/$window/fd" -lname "$pts" 2>/dev/null)" ]; then
        opened=1
        break
      fi
      sleep 1
    done
    local web_server
    web_server=$(sed -n 's/^Emulated unit on [^;]*; web server \([^,]*\),.*/\1/p' "$log")
    # The catalogue lies in the open part of the web root.
    curl -sf -o "$ci/run-unit-sivrek.txt" --cacert build/demo/unit-pki/root.pem \
      "${web_server}sivrek.txt" || { echo "the demo web server does not answer over TLS" >&2; status=1; }
  fi
  if ((!opened)); then
    echo "scripts/run.sh unit did not bring the window up on the emulated unit" >&2
    status=1
  fi
  local script
  script=$(ps -s "$session" -o pid=,args= | awk '$3 == "scripts/run.sh" && $4 == "unit" { print $1 }')
  if [ -n "$script" ]; then
    kill -TERM "$script"
    for _ in $(seq 30); do
      kill -0 "$session" 2>/dev/null || break
      sleep 1
    done
    if ps -s "$session" -o comm= | grep -qx -e TripbookUnit -e tbf-unit-demo; then
      echo "the window or the emulated unit outlived scripts/run.sh unit" >&2
      status=1
    fi
  else
    echo "scripts/run.sh unit is not running" >&2
    status=1
  fi
  kill -- -"$session" 2>/dev/null || true
  wait "$session" 2>/dev/null || true
  ((status == 0)) || cat "$log" >&2
  return "$status"
}

stage "install section" install_section
stage "benchmarks, smallest" benchmarks
stage "screenshot" screenshot
stage "fault injection" ctest --preset dev -L fault_injection -j2
stage "fuzz, named targets" fuzz_named
stage "emulator by hand" emulator_by_hand
stage "command-line session" cli_session
stage "session traces" session_traces
stage "vault encoder" vault_encode
stage "test selections" test_selections
stage "scripts/run.sh" run_script
stage "scripts/run.sh unit" run_unit_script
# Twice, as docs/development.md says: the labels that use ptys, units and servers under load.
stage "soak, short" scripts/soak-tests.sh --runs 2
