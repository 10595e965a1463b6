#!/usr/bin/env bash
# Checks that every C and C++ source of the tree is as clang-format (with .clang-format) leaves it.
#   tests/checks/check_format.sh [source folder] [clang-format program]
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
format=${2:-clang-format}
cd "$root" || exit 2
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c' '*.hpp' |
    while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \
    -o -name '*.hpp' \) -print)
fi
[ ${#files[@]} -gt 0 ] || { echo "no sources found under $root"; exit 2; }
if ! "$format" --dry-run -Werror "${files[@]}"; then
  echo "run: clang-format -i on the files above"
  exit 1
fi
echo "${#files[@]} sources are formatted"
