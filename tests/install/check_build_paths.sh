#!/usr/bin/env bash
# Fails when a binary of the bundle names the source or build folder.
#   check_build_paths.sh BUNDLE SOURCE_DIR BUILD_DIR
set -euo pipefail
bundle=$1
status=0
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q $'\x7fELF' || continue
  for path in "$2" "$3"; do
    if strings -a "$file" | grep -qF "$path"; then
      echo "$file names $path" >&2
      status=1
    fi
  done
done < <(find "$bundle" -type f -print0)
exit $status
