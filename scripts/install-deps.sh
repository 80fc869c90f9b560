#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build clang-format pkg-config ccache
  # linker: lld links the test programs in a fraction of GNU ld's time
  lld
  # tests, the sanitizer build and fuzzing (libFuzzer comes with clang's runtime)
  libgtest-dev googletest clang libclang-rt-dev
  # locale sources: tests build a comma-decimal locale with localedef
  locales
  # window
  qt6-base-dev libgl-dev xvfb xauth fonts-dejavu-core
  # what assistive technology reads of the unit window, tested over AT-SPI: a private D-Bus
  # session, at-spi2-core's bus launcher and a Python AT-SPI client
  dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0
  # Qt's own dialogs and buttons in Swedish (qtbase_sv.qm, loaded at start)
  qt6-translations-l10n
  # network, crypto, archives, documents
  libcurl4-openssl-dev libssl-dev openssl zlib1g-dev libzip-dev
  libpugixml-dev nlohmann-json3-dev
  # serial devices
  libudev-dev umockdev libumockdev-dev
  # command-line host
  libcli11-dev
  # GPX and KML readers that check the journal and position exports in tests
  gpsbabel
  # loopback test servers and benchmark references
  libcpp-httplib-dev vsftpd curl zip unzip
  # installation and the Debian package: man page from --help, package checks, dependencies
  # computed from the binaries, rendering the man page, running tests as an unprivileged user
  help2man lintian desktop-file-utils dpkg-dev file man-db util-linux
  # fast whole-buffer Deflate for packing the data folder
  libdeflate-dev
  # sleep inhibitor during writes to a unit: logind over the system bus with sd-bus; the tests
  # run a private dbus-daemon (above) with a logind stand-in
  libsystemd-dev
  # the packing benchmark's peers: parallel gzip and 7-Zip's zip writer on the same files
  pigz 7zip
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A unit's claim across its restart is a lock file in /run/lock, which the boot makes on a
# desktop; a bare container may start without it.
if [ ! -d /run/lock ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO install -d -m 1777 /run/lock
fi
