#!/usr/bin/env bash
# Checks that every folder includes only the folders it may (ARCHITECTURE.md, "Which folder may
# include which"). A folder always includes itself; an include whose first part is not one of
# our folders (a system header, a file beside the includer) is not ours to check.
#   tests/checks/check_layers.sh [source folder]
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
cd "$root" || exit 2

below="platform plug ui skin"
# folder: the folders (or single headers) it may include besides itself.
rules=(
  "platform:"
  "plug:platform"
  "ui:platform"
  "skin:ui platform"
  "launcher:plug platform"
  "outside/optionxml:plug platform"
  "outside/convertermui:plug platform"
  "outside/ffmedia:plug platform"
  "outside/trackvault:plug platform phonelist"
  "outside/mobiledevice:plug platform"
  "toneplist:plug platform"
  # The phone-list transaction both applications run on a phone's ringtones.
  "phonelist:plug platform"
  "handset:$below"
  # courier/jobs/: one folder per concern, each on top of the ones before it.
  "courier/jobs/profiles:$below"
  "courier/jobs/helpers:$below courier/jobs/profiles"
  "courier/jobs/medialist:$below courier/jobs/profiles courier/jobs/helpers"
  "courier/jobs/disc:$below courier/jobs/profiles courier/jobs/helpers courier/jobs/medialist"
  "courier/jobs/transfer:$below courier/jobs/profiles courier/jobs/helpers"
  "courier/jobs/convert:$below courier/jobs/profiles courier/jobs/helpers courier/jobs/medialist courier/jobs/disc"
  "courier/jobs/ringtone:$below courier/jobs/profiles courier/jobs/helpers courier/jobs/medialist courier/jobs/disc
    courier/jobs/convert"
  "courier/shell:$below courier/jobs"
  # The ringtone maker shares the media list, profiles, helpers and disc loading, and the
  # ringtone pieces below the transfer application's ringtone dialog, never its windows.
  "tone:$below courier/jobs/profiles courier/jobs/helpers courier/jobs/medialist courier/jobs/disc
    courier/jobs/ringtone/preview_wrapper.h courier/jobs/ringtone/ringtone_playback.h
    courier/jobs/ringtone/trim_marks.h handset/i_iphone_medium.h phonelist"
)
# Every unit of courier/jobs/ sits in the folder of its concern.
for stray in courier/jobs/*.h courier/jobs/*.cpp; do
  [ -e "$stray" ] && echo "$stray: courier/jobs/ keeps its units in the folders of their concerns" && exit 1
done
ours="platform plug ui skin launcher outside courier handset tone toneplist phonelist assets tests bench"

failed=0
for rule in "${rules[@]}"; do
  folder=${rule%%:*}
  allowed="$folder ${rule#*:}"
  [ -d "$folder" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1/' <<<"$text")
    first=${target%%/*}
    [[ $target == */* && " $ours " == *" $first "* ]] || continue
    ok=0
    for a in $allowed; do
      if [[ $target == "$a" || $target == "$a"/* ]]; then
        ok=1
        break
      fi
    done
    if [ $ok -eq 0 ]; then
      echo "$file:$line: $folder/ may not include $target"
      failed=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' --include='*.h' --include='*.cpp' \
             --include='*.c' --include='*.hpp' "$folder")
done
[ $failed -eq 0 ] && echo "every include follows the layers"
exit $failed
