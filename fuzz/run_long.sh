#!/usr/bin/env bash
# Long fuzz runs: ./fuzz/run_long.sh [seconds per target] [target...]
# Builds the targets with clang in build-fuzz/ (as ./build.sh test does), then runs each one
# in turn for the given time (600 s unless told) over its seeds, keeping what it finds in
# build-fuzz/fuzz/corpus/<target>/ and crash inputs in build-fuzz/fuzz/long-<target>-*.
# Files go to a folder in memory where there is one: the targets save files on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(ringtone_list_fuzz option_store_fuzz profile_store_fuzz media_probe_fuzz dvd_listing_fuzz ipod_load_fuzz)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DSUITE_WERROR=ON -DSUITE_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzz_targets
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0

status=0
for target in "${targets[@]}"; do
  corpus=build-fuzz/fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/fuzz/long-"$target"- "$corpus" fuzz/seeds/"$target" || status=1
done
exit $status
