#!/usr/bin/env bash
# Writes the seed inputs of fuzz/corpus-clap (or DIR): the state of each of the library's
# programs, as the built renderer saves it (a CLAP plug-in's preset file is its state's bytes).
#   fuzz/make-clap-corpus.sh RENDERER LIBRARY [DIR]
set -euo pipefail
renderer=${1:?usage: make-clap-corpus.sh RENDERER LIBRARY [DIR]}
library=${2:?usage: make-clap-corpus.sh RENDERER LIBRARY [DIR]}
dir=${3:-"$(dirname "$0")/corpus-clap"}
mkdir -p "$dir"

programs=$("$renderer" --list --plugin "$library" | sed -n 's/^Programs (\([0-9]*\),.*/\1/p')
for ((p = 0; p < ${programs:-0}; p++)); do
  "$renderer" -q --plugin "$library" --program "$p" --save-preset "$dir/program-$p"
done
echo "$dir: $(ls "$dir" | wc -l) seeds"
