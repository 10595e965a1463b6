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
  "tone/spectrum:$below"
  "tone/medialist:$below courier/jobs/profiles courier/jobs/helpers courier/jobs/medialist"
  "tone/app:$below courier/jobs/profiles courier/jobs/helpers courier/jobs/medialist courier/jobs/disc
    courier/jobs/ringtone/preview_wrapper.h courier/jobs/ringtone/ringtone_playback.h
    courier/jobs/ringtone/trim_marks.h handset/i_iphone_medium.h tone/medialist tone/spectrum phonelist"
  "outside/structcheck:plug platform"
  # Fuzz targets and benchmarks drive the product's units with the tests' shared helpers (and
  # benchmarks the phone at the protocol level); nothing of the product reaches them, nor the tests.
  "fuzz:platform plug ui skin launcher outside courier handset tone toneplist phonelist tests/support"
  "bench:platform plug ui skin launcher outside courier handset tone toneplist phonelist tests/support
    tests/protophone"
)
# Every unit of courier/jobs/ sits in the folder of its concern.
for stray in courier/jobs/*.h courier/jobs/*.cpp; do
  [ -e "$stray" ] && echo "$stray: courier/jobs/ keeps its units in the folders of their concerns" && exit 1
done
ours="platform plug ui skin launcher outside courier handset tone toneplist phonelist assets tests bench fuzz"

# One pass over every include line: each file follows the rule of the longest folder that holds it.
folders=()
for rule in "${rules[@]}"; do
  folder=${rule%%:*}
  [ -d "$folder" ] && folders+=("$folder")
done
printf '%s\n' "${rules[@]}" >"${TMPDIR:-/tmp}/layers.$$"
trap 'rm -f "${TMPDIR:-/tmp}/layers.$$"' EXIT
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' --include='*.h' --include='*.cpp' --include='*.c' \
  --include='*.hpp' "${folders[@]}" |
  awk -v ours=" $ours " -v rulesFile="${TMPDIR:-/tmp}/layers.$$" '
    BEGIN {
      # A rule may run on over several lines: a line without ":" continues the one before it.
      while ((getline line < rulesFile) > 0) {
        if (index(line, ":") && line !~ /^[[:space:]]/) {
          folder = substr(line, 1, index(line, ":") - 1)
          allowed[folder] = folder " " substr(line, index(line, ":") + 1)
          order[++count] = folder
        } else {
          allowed[folder] = allowed[folder] " " line
        }
      }
      failed = 0
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      lineNo = rest; sub(/:.*/, "", lineNo)
      text = substr(rest, length(lineNo) + 2)
      if (!match(text, /["<][^">]+[">]/)) next
      target = substr(text, RSTART + 1, RLENGTH - 2)
      first = target; sub(/\/.*/, "", first)
      if (target !~ /\// || index(ours, " " first " ") == 0) next
      best = ""
      for (i = 1; i <= count; ++i) {
        f = order[i]
        if (index(file, f "/") == 1 && length(f) > length(best)) best = f
      }
      if (best == "") next
      n = split(allowed[best], list, /[[:space:]]+/)
      ok = 0
      for (i = 1; i <= n; ++i)
        if (list[i] != "" && (target == list[i] || index(target, list[i] "/") == 1)) { ok = 1; break }
      if (!ok) { print file ":" lineNo ": " best "/ may not include " target; failed = 1 }
    }
    END { if (!failed) print "every include follows the layers"; exit failed }'
