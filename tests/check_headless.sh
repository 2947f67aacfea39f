#!/bin/sh
# A headless binary (the benchmark, the fuzzer, the LV2 plug-in) must carry the effect and
# nothing of its editor: no window system or image library among the libraries it loads, and none
# of the functions or
# data that the given archives and objects (the GUI kit, the editor's source) define, but for
# the seam that the headless object defines as well (createEditor).
#
#   check_headless.sh BINARY HEADLESS-OBJECT EDITOR-ARCHIVE-OR-OBJECT...
set -eu
binary=$1
headless=$2
shift 2
status=0

libraries=$(ldd "$binary" | awk '{print $1}' | grep -E '^lib(X|xcb|png)' || true)
if [ -n "$libraries" ]; then
  echo "$binary loads $(echo $libraries)" >&2
  status=1
fi

# Strong global definitions only: inline functions from the kit's headers (weak) may be anywhere.
strong() {
  nm --defined-only "$@" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ {print $3}' | sort -u
}
seam=$(mktemp)
editor=$(mktemp)
held=$(mktemp)
trap 'rm -f "$seam" "$editor" "$held"' EXIT
strong "$headless" >"$seam"
strong "$@" | comm -23 - "$seam" >"$editor"
nm --defined-only "$binary" | awk 'NF == 3 {print $3}' | sort -u >"$held"
if [ ! -s "$editor" ]; then
  echo "no definitions in $*" >&2
  exit 1
fi
if ! grep -q '^_ZN5MyVstC' "$held"; then
  echo "$binary does not hold the effect" >&2
  exit 1
fi
found=$(comm -12 "$editor" "$held")
if [ -n "$found" ]; then
  echo "$binary holds the editor's code:" >&2
  echo "$found" | c++filt | head -n 20 >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "$binary: the effect, with no editor, window system or image library"
exit "$status"
