#!/usr/bin/env bash
# Every program through the VST 3 bundle: this build's renderer and bundle under its emulator, and
# a reference build's renderer and bundle for the build machine's own processor, render the demo
# loop (with two seconds of tail, as 32-bit floats) the same byte for byte.
#   compare_vst3.sh FOLDER REFERENCE_RENDERER REFERENCE_BUNDLE BUNDLE RENDERER_COMMAND...
set -euo pipefail
source "$(dirname "$0")/each_program.sh"
folder=$1
reference=$2
reference_bundle=$3
bundle=$4
shift 4
ours=("$@")

programs=$("$reference" --list --plugin "$reference_bundle" |
  sed -n 's/^Programs (\([0-9]*\),.*/\1/p')
if [ -z "$programs" ] || [ "$programs" -eq 0 ]; then
  echo "$reference --list --plugin $reference_bundle names no programs"
  exit 1
fi
rm -rf "$folder"
mkdir -p "$folder"
"$reference" --demo "$folder/loop" --program 0 -q  # its dry loop
dry=$folder/loop/dry-loop.wav

# One program both ways; its result file holds "ok" or what differs.
program() {
  local p=$1 ref=$folder/reference-$1.au own=$folder/ours-$1.au result=$folder/result-$1
  "$reference" --plugin "$reference_bundle" --program "$p" --tail 2 --bits float -q "$dry" "$ref"
  "${ours[@]}" --plugin "$bundle" --program "$p" --tail 2 --bits float -q "$dry" "$own"
  if cmp -s "$ref" "$own"; then
    echo ok >"$result"
  else
    echo "$(cmp -l "$ref" "$own" 2>/dev/null | wc -l || true) bytes differ ($(stat -c %s "$ref")" \
      "and $(stat -c %s "$own") bytes)" >"$result"
  fi
}

each_program "$programs" "through the VST 3 bundle as the reference"
