#!/usr/bin/env bash
# Every program through one format's plug-in (vst3: the VST 3 bundle; clap: the CLAP plug-in):
# this build's renderer and plug-in under its emulator, and a reference build's renderer and
# plug-in for the build machine's own processor, render the demo loop (with two seconds of tail,
# as 32-bit floats) the same byte for byte.
#   compare_plugin.sh FORMAT FOLDER REFERENCE_RENDERER REFERENCE_PLUGIN PLUGIN RENDERER_COMMAND...
set -euo pipefail
case $1 in
  vst3) what="the VST 3 bundle" ;;
  clap) what="the CLAP plug-in" ;;
  *) echo "unknown format $1: vst3 or clap" >&2; exit 2 ;;
esac
folder=$2
reference=$3
reference_plugin=$4
plugin=$5
shift 5
ours=("$@")
source "$(dirname "$0")/programs.sh"

programs=$("$reference" --list --plugin "$reference_plugin" |
  sed -n 's/^Programs (\([0-9]*\),.*/\1/p')
if [ -z "$programs" ] || [ "$programs" -eq 0 ]; then
  echo "$reference --list --plugin $reference_plugin names no programs"
  exit 1
fi
rm -rf "$folder"
mkdir -p "$folder"
"$reference" --demo "$folder/loop" --program 0 -q  # its dry loop
dry=$folder/loop/dry-loop.wav

# One program both ways; its result file holds "ok" or what differs.
program() {
  local p=$1 ref=$folder/reference-$1.au own=$folder/ours-$1.au result=$folder/result-$1
  "$reference" --plugin "$reference_plugin" --program "$p" --tail 2 --bits float -q "$dry" "$ref"
  "${ours[@]}" --plugin "$plugin" --program "$p" --tail 2 --bits float -q "$dry" "$own"
  if cmp -s "$ref" "$own"; then
    echo ok >"$result"
  else
    echo "$(cmp -l "$ref" "$own" 2>/dev/null | wc -l || true) bytes differ ($(stat -c %s "$ref")" \
      "and $(stat -c %s "$own") bytes)" >"$result"
  fi
}

every_program "$folder" "$programs" "through $what as the reference"
