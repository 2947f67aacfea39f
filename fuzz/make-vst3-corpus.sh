#!/usr/bin/env bash
# Writes the seed inputs of fuzz/corpus-vst3 (or DIR): the component state of each of the
# bundle's programs, as the built renderer saves it in a .vstpreset file, taken out of the file's
# 'Comp' chunk (its list entry gives the chunk's offset and size, little-endian).
#   fuzz/make-vst3-corpus.sh RENDERER BUNDLE [DIR]
set -euo pipefail
renderer=${1:?usage: make-vst3-corpus.sh RENDERER BUNDLE [DIR]}
bundle=${2:?usage: make-vst3-corpus.sh RENDERER BUNDLE [DIR]}
dir=${3:-"$(dirname "$0")/corpus-vst3"}
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

integer() {  # FILE OFFSET BYTES, read as a whole number whatever the width
  local value=0 i
  for ((i = $3 - 1; i >= 0; i--)); do
    value=$((value * 256 + $(od -An -tu1 -j $(($2 + i)) -N 1 "$1" | tr -d ' ')))
  done
  echo "$value"
}

programs=$("$renderer" --list --plugin "$bundle" | sed -n 's/^Programs (\([0-9]*\),.*/\1/p')
for ((p = 0; p < ${programs:-0}; p++)); do
  preset="$work/$p.vstpreset"
  "$renderer" -q --plugin "$bundle" --program "$p" --save-preset "$preset"
  list=$(integer "$preset" 40 8)
  count=$(integer "$preset" $((list + 4)) 4)
  for ((e = 0; e < count; e++)); do
    entry=$((list + 8 + 20 * e))
    if [ "$(dd if="$preset" bs=1 skip="$entry" count=4 2>/dev/null)" = Comp ]; then
      dd if="$preset" of="$dir/program-$p" bs=1 skip="$(integer "$preset" $((entry + 4)) 8)" \
        count="$(integer "$preset" $((entry + 12)) 8)" 2>/dev/null
    fi
  done
done
echo "$dir: $(ls "$dir" | wc -l) seeds"
