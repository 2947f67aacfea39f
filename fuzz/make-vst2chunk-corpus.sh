#!/usr/bin/env bash
# Writes the seed inputs of fuzz/corpus-vst2chunk (or DIR): the program chunk of each of the
# plug-in's programs and its bank chunk, as the built renderer saves them in .fxp and .fxb files,
# taken out of the files after their headers (60 bytes before a program's chunk, 160 before a
# bank's).
#   fuzz/make-vst2chunk-corpus.sh RENDERER PLUGIN [DIR]
set -euo pipefail
renderer=${1:?usage: make-vst2chunk-corpus.sh RENDERER PLUGIN [DIR]}
plugin=${2:?usage: make-vst2chunk-corpus.sh RENDERER PLUGIN [DIR]}
dir=${3:-"$(dirname "$0")/corpus-vst2chunk"}
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

programs=$("$renderer" --list --plugin "$plugin" | sed -n 's/^Programs (\([0-9]*\),.*/\1/p')
for ((p = 0; p < ${programs:-0}; p++)); do
  "$renderer" -q --plugin "$plugin" --program "$p" --save-preset "$work/$p.fxp"
  tail -c +61 "$work/$p.fxp" >"$dir/program-$p"
done
"$renderer" -q --plugin "$plugin" --save-bank "$work/bank.fxb"
tail -c +161 "$work/bank.fxb" >"$dir/bank"
echo "$dir: $(ls "$dir" | wc -l) seeds"
