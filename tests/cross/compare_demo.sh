#!/usr/bin/env bash
# The demo loop through every program (brakvane-render --demo), rendered by this build under its
# emulator and by a reference build for the build machine's own processor, comes out the same
# byte for byte: the dry loop, and each program's WAV and picture. Each program is rendered once
# more from the reference's dry loop into 32-bit floats, so that the plug-in alone is compared
# and no difference hides below the last bit of the 16-bit files.
#   compare_demo.sh FOLDER REFERENCE_RENDERER RENDERER_COMMAND...
set -euo pipefail
source "$(dirname "$0")/each_program.sh"
folder=$1
reference=$2
shift 2
ours=("$@")

programs=$("$reference" --list | sed -n 's/^Programs (\([0-9]*\),.*/\1/p')
if [ -z "$programs" ] || [ "$programs" -eq 0 ]; then
  echo "$reference --list names no programs"
  exit 1
fi
rm -rf "$folder"
mkdir -p "$folder"

# Where two files part: how many bytes differ, from which offset.
differs() {
  local bytes first
  bytes=$(cmp -l "$1" "$2" 2>/dev/null | wc -l || true)
  first=$(cmp "$1" "$2" 2>/dev/null | sed -n 's/.* byte \([0-9]*\),.*/\1/p' || true)
  echo "$(basename "$2"): $bytes bytes differ from byte ${first:-?} ($(stat -c %s "$1") and" \
    "$(stat -c %s "$2") bytes)"
}

# One program both ways; its result file holds "ok" or what differs.
program() {
  local p=$1 ref=$folder/reference/$1 own=$folder/ours/$1 result=$folder/result-$1 f name
  mkdir -p "$ref" "$own"
  : >"$result"
  "$reference" --demo "$ref" --program "$p" -q
  "${ours[@]}" --demo "$own" --program "$p" -q
  for f in "$ref"/*; do
    name=$(basename "$f")
    cmp -s "$f" "$own/$name" || differs "$f" "$own/$name" >>"$result"
  done
  # AU: a WAV of floats carries the time it was written (its PEAK chunk).
  "$reference" --program "$p" --tail 2 --bits float -q "$ref/dry-loop.wav" "$ref/float.au"
  "${ours[@]}" --program "$p" --tail 2 --bits float -q "$ref/dry-loop.wav" "$own/float.au"
  cmp -s "$ref/float.au" "$own/float.au" || differs "$ref/float.au" "$own/float.au" >>"$result"
  [ -s "$result" ] || echo ok >"$result"
}

each_program "$programs" "as the reference"
