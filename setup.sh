#!/usr/bin/env bash
# Stellanox set-up on Debian 12: installs what is missing, builds, then starts Tallyra or runs every test.
#   ./setup.sh run        build and start Tallyra on the embedded SQLite database
#   ./setup.sh test       build and run every test
#   ./setup.sh sanitize   build with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/
#                         and run every test there
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD=${STLX_BUILD_DIR:-$ROOT/build}
MODE=${1:-run}

PACKAGES=(
  build-essential cmake ninja-build git pkg-config lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-websockets-dev qt6-webengine-dev qt6-multimedia-dev
  qt6-translations-l10n
  xvfb xauth libxcb1-dev
  libxlsxwriter-dev libfreexl-dev libzip-dev libexpat1-dev libcjson-dev libssl-dev zlib1g-dev libsqlite3-dev libpq-dev
  googletest libgtest-dev libgmock-dev
  postgresql
  chromium
  fonts-wqy-microhei poppler-utils
  adwaita-icon-theme
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$BUILD" --parallel "$(nproc)"
}

case "$MODE" in
  run)
    install_missing
    build
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found: starting Tallyra off-screen (set DISPLAY to see its window)."
      export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
    fi
    echo "Log in as ADMIN with the initial password 917364 (the setting [System] InitialOperatorPassword);"
    echo "change it at once on the password page: System, Change password."
    exec "$BUILD/Stellanox/Tallyra"
    ;;
  test)
    install_missing
    build
    cd "$BUILD"
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600
    ;;
  sanitize)
    install_missing
    BUILD=${STLX_BUILD_DIR:-$ROOT/build-sanitize}
    # Qt WebEngine's own code frees with a delete that does not match its new; the program and the
    # tests keep their application object to the end of the process on purpose, so leaks are not
    # what this run looks for. Every other finding fails its test (and the build's test listing).
    export ASAN_OPTIONS=${ASAN_OPTIONS:-new_delete_type_mismatch=0:detect_leaks=0:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    build -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
    cd "$BUILD"
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: $0 run|test|sanitize" >&2
    exit 2
    ;;
esac
