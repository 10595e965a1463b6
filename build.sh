#!/usr/bin/env bash
# One-step set-up on Debian 12: installs the missing packages, builds the bundle and then
#   ./build.sh start   starts the transfer application
#   ./build.sh tone    starts the ringtone maker
#   ./build.sh test    runs every test and benchmark smoke run, then a short run of each fuzz
#                      target (built with clang in build-fuzz/; fuzz/run_long.sh for long runs)
#   ./build.sh asan    runs every test under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./build.sh tsan    runs every test under ThreadSanitizer
# SUITE_SHUFFLE=1 before test or asan runs the tests in random order (see run_tests).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config ccache clang-format git
  qt6-base-dev libgl-dev libtinyxml-dev
  libavformat-dev libavcodec-dev libswresample-dev libswscale-dev libavutil-dev
  libdvdread-dev libsdl2-dev libfftw3-dev
  sound-theme-freedesktop
  libgpod-dev libimobiledevice-dev libplist-dev libusbmuxd-dev libssl-dev
  usbmuxd libgpod-common
  libgtest-dev libgmock-dev
  ffmpeg dvdauthor xdg-utils fonts-dejavu-core fonts-liberation
  dpkg-dev desktop-file-utils appstream)

# The fuzz targets of the test run: clang and its libFuzzer runtime.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

install_packages() {  # install_packages <package...>
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {  # build <dir> <extra cmake args...>
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DSUITE_WERROR=ON "$@"
  cmake --build "$dir"
}

# run_tests <dir>: every case as its own process. With SUITE_SHUFFLE=1 the cases start in
# random order and every test program also runs once whole with its cases shuffled.
run_tests() {
  local args=(--output-on-failure -j "$(nproc)" --timeout 600)
  if [ "${SUITE_SHUFFLE:-0}" = 1 ]; then
    args+=(--schedule-random)
    export GTEST_SHUFFLE=1
  else
    args+=(-LE shuffled)
  fi
  (cd "$1" && QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ctest "${args[@]}")
}

# The fuzz targets only, built with clang, and their short runs (label "fuzz"). Their files
# go to a folder in memory where there is one: every run saves a file or two.
run_fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DSUITE_WERROR=ON -DSUITE_FUZZ=ON
  cmake --build build-fuzz --target fuzz_targets
  local tmp=${TMPDIR:-/tmp}
  [ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm
  (cd build-fuzz && TMPDIR=$tmp ctest --output-on-failure -L fuzz -j "$(nproc)")
}

cmd=${1:-start}
install_packages "${PACKAGES[@]}"
if [ "$cmd" = test ]; then install_packages "${FUZZ_PACKAGES[@]}"; fi
case "$cmd" in
  start) build build && exec build/bundle/clipstart ;;
  tone) build build && exec build/bundle/tonestart ;;
  test) build build && run_tests build && run_fuzz ;;
  asan) build build-asan -DSUITE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug && run_tests build-asan ;;
  tsan) build build-tsan -DSUITE_TSAN=ON -DCMAKE_BUILD_TYPE=Debug && run_tests build-tsan ;;
  *) echo "usage: $0 [start|tone|test|asan|tsan]" >&2 && exit 2 ;;
esac
