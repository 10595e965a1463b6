#!/usr/bin/env bash
# Runs every case of every test program alone, then each program shuffled three times, so that a
# case that leans on its neighbours shows up.
#   tests/run_isolated.sh [build folder] [program name pattern]
# The build folder defaults to build/; JOBS (default 6) cases run side by side.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
pattern=${2:-}
jobs=${JOBS:-6}
test_dir=$build/tests
log_dir=$(mktemp -d "${TMPDIR:-/tmp}/run_isolated.XXXXXX")

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy SUITE_BUNDLE_DIR=$build/bundle
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS=detect_odr_violation=0:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Prints "program case" for every case of the programs that match the pattern.
list_cases() {
  local program suite line
  for program in "$test_dir"/*_test; do
    [ -x "$program" ] || continue
    [[ -z "$pattern" || $(basename "$program") == *$pattern* ]] || continue
    suite=
    while IFS= read -r line; do
      line=${line%%#*}
      if [[ $line != " "* ]]; then
        suite=${line//[[:space:]]/}
      else
        echo "$(basename "$program") $suite${line//[[:space:]]/}"
      fi
    done < <("$program" --gtest_list_tests)
  done
}

# run_one <program> <case>: one case alone; prints FAIL lines and keeps the output.
run_one() {
  local program=$1 name=$2 out
  out="$log_dir/$program.${name//\//_}.log"
  if ! (cd "$test_dir" && timeout 600 "./$program" --gtest_filter="$name" >"$out" 2>&1); then
    echo "FAIL alone: $program $name (log: $out)"
    return 1
  fi
  rm -f "$out"
}
# run_shuffled <program>: the whole program three times in random order.
run_shuffled() {
  local program=$1 out seed
  out="$log_dir/$program.shuffled.log"
  if ! (cd "$test_dir" && timeout 1800 "./$program" --gtest_shuffle --gtest_repeat=3 >"$out" 2>&1); then
    seed=$(grep -o 'seed of [0-9]*' "$out" | tail -1)
    echo "FAIL shuffled: $program ($seed, log: $out)"
    return 1
  fi
  rm -f "$out"
}
export -f run_one run_shuffled
export test_dir log_dir

failed=0
list_cases >"$log_dir/cases"
echo "$(wc -l <"$log_dir/cases") cases, one at a time ($jobs side by side)"
xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"' <"$log_dir/cases" || failed=1

cut -d' ' -f1 "$log_dir/cases" | sort -u | xargs -P "$jobs" -I{} bash -c 'run_shuffled "$0"' {} || failed=1

if [ $failed -eq 0 ]; then
  echo "every case passed alone and shuffled"
  rm -rf "$log_dir"
else
  echo "failures above; their output is in $log_dir"
fi
exit $failed
