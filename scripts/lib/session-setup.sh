# Sourced by the session scripts (record-session.sh, session-case.sh): the programs of the dev
# build (or of the build folder TBF_BUILD names) and the zone the corpus runs in.
# The corpus runs in UTC (the journal shows local times).
export TZ=UTC
# The history of the writes the scripts make goes to a store of their own, not the user's.
export XDG_DATA_HOME="${TMPDIR:-/tmp}/tbf-session-store"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${TBF_BUILD:-$root/build/dev}"
emulator="$build/tools/unit-emulator/tripbook-unit-emulator"
unit="$build/cli/tripbook-unit"

# Waits for the emulator that writes to FILE to print its device line, then prints the path.
device_path() {
  for _ in $(seq 1 100); do
    grep -q '^device ' "$1" 2>/dev/null && break
    sleep 0.05
  done
  sed -n 's/^device \([^ ]*\).*/\1/p' "$1"
}
