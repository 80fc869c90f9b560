#!/usr/bin/env bash
# CI: the README's other commands, after scripts/test.sh (which leaves the dev and fuzz builds):
# the release build and the Debian package as the Install section makes them, the benchmarks with
# their smallest settings, the screenshot, the fault-injection tests, a short named fuzz run, a
# session of the command-line host against the emulator, and scripts/run.sh on a virtual display.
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
  local status=$?
  echo "== README command stage times (wall clock, $(nproc) processors)"
  local i
  for i in "${!stage_names[@]}"; do
    printf '%-28s %4d:%02d\n' "${stage_names[i]}" $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60))
  done
  ((status == 0)) || echo "failed in the stage after the last one listed" >&2
  return "${status}"
}
trap report_times EXIT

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

# The "session against the emulator" of the README, checked line by line.
cli_session() {
  cmake --build --preset dev --target tripbook-unit unit-emulator unit-sample-images
  build/dev/tools/unit-emulator/tripbook-unit-sample-images --kind sivrek-pic32 \
    "$ci/sample.flash" "$ci/sample.eeprom"
  local emulator_log="$ci/emulator.log"
  build/dev/tools/unit-emulator/tripbook-unit-emulator --kind sivrek-pic32 --tripbook \
    --flash "$ci/sample.flash" --eeprom "$ci/sample.eeprom" >"$emulator_log" 2>&1 &
  local emulator=$!
  local port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^device \([^ ]*\) .*/\1/p' "$emulator_log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { kill "$emulator"; cat "$emulator_log" >&2; return 1; }
  local cli=build/dev/cli/tripbook-unit
  local status=0
  {
    "$cli" --port "$port" identify | grep -q "^family: Sivrek" &&
      "$cli" --port "$port" eeprom --save "$ci/unit.eeprom" >/dev/null &&
      "$cli" --port "$port" read-flash 0 0x10000 -o "$ci/start.bin" &&
      [ "$(stat -c %s "$ci/start.bin")" = 65536 ] &&
      "$cli" --port "$port" --json dump -o "$ci/whole.bin" | grep -q '"ok": true' &&
      "$cli" --sivrek-type 010901000206 --eeprom "$ci/unit.eeprom" eeprom >/dev/null &&
      [ "$("$cli" country 59.33 18.06)" = se ] &&
      "$cli" --port "$port" journal --format gpx >"$ci/journal.gpx" &&
      [ "$(grep -c '<trk>' "$ci/journal.gpx")" = 4 ] &&
      grep -q '<time>2026-05-01T06:00:00Z</time>' "$ci/journal.gpx" &&
      "$cli" --port "$port" positions --kml "$ci/positions.kml" >"$ci/positions.out" &&
      grep -qx "3 personal positions, 0 left out for bad coordinates, 40 positions in the unit's memory" \
        "$ci/positions.out" &&
      grep -q '^Lat: 59.32930 Lon: 18.06860 hastighet: 50 riktning: sydväst Landkod: se$' \
        "$ci/positions.out" &&
      [ "$(grep -c '<Placemark>' "$ci/positions.kml")" = 3 ]
  } || status=$?
  kill "$emulator"
  wait "$emulator" 2>/dev/null || true
  return "$status"
}

# A session recorded with --trace and replayed by the emulator gives the same --json answer;
# record-session.sh makes a corpus case of one (removed again: CI leaves the tree as it was).
session_traces() {
  cmake --build --preset dev --target tripbook-unit unit-emulator
  local emulator=build/dev/tools/unit-emulator/tripbook-unit-emulator
  local cli=build/dev/cli/tripbook-unit
  local log="$ci/trace-emulator.log"
  "$emulator" --kind pathvane >"$log" 2>&1 &
  local unit=$!
  local port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^device \([^ ]*\) .*/\1/p' "$log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  local status=0
  "$cli" --json --trace "$ci/identify.trace" --port "$port" identify >"$ci/recorded.json" ||
    status=$?
  kill "$unit"
  wait "$unit" 2>/dev/null || true
  ((status == 0)) || return "$status"
  "$emulator" --replay "$ci/identify.trace" >"$ci/replay.log" 2>&1 &
  local replay=$!
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^device \([^ ]*\).*/\1/p' "$ci/replay.log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  "$cli" --json --port "$port" identify >"$ci/replayed.json" || status=$?
  wait "$replay" || status=$?
  ((status == 0)) || { cat "$ci/replay.log" >&2; return "$status"; }
  # The answers name the port they were heard on; everything else must be the same.
  diff <(grep -v '"port":' "$ci/recorded.json") <(grep -v '"port":' "$ci/replayed.json") ||
    return 1
  local name=ci-readme-check
  scripts/record-session.sh "$name" "--kind sivrek-32mbit" identify >/dev/null || status=$?
  [ -s "tests/sessions/$name/expected.json" ] || status=1
  rm -rf "tests/sessions/$name"
  return "$status"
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

stage "install section" install_section
stage "benchmarks, smallest" benchmarks
stage "screenshot" screenshot
stage "fault injection" ctest --preset dev -L fault_injection -j2
stage "fuzz, named targets" fuzz_named
stage "command-line session" cli_session
stage "session traces" session_traces
stage "vault encoder" vault_encode
stage "scripts/run.sh" run_script
