#!/usr/bin/env bash
# Times the LV2 plug-in with Debian's lv2bench (lilv-utils) beside LV2 effects from Debian on the
# same work: the same number of frames in blocks of the same size, each plug-in at its defaults
# (ours: program 0), as lv2bench runs it. Calf's Crusher and Envelope Filter (calf-plugins) each do
# one of our stages; ZamEQ2 (zam-plugins) is the equaliser the benchmark in bench/ also times.
# Builds the bundle optimised as a release first (preset bench, build-bench/).
#
#   scripts/lv2bench.sh [-n FRAMES] [-b BLOCK] [-r REPETITIONS]
#
# Prints one line per plug-in: the fastest of the repetitions in seconds, in ns per frame, and
# as a multiple of ours. lv2bench skips a plug-in that requires a feature it does not offer; the
# table says so. A timing, not a test: run it on a quiet machine, pinned to one core for steadier
# numbers (taskset -c 2 scripts/lv2bench.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

frames=441000 block=512 repetitions=5
while getopts "n:b:r:" option; do
  case $option in
    n) frames=$OPTARG ;;
    b) block=$OPTARG ;;
    r) repetitions=$OPTARG ;;
    *) echo "usage: $0 [-n FRAMES] [-b BLOCK] [-r REPETITIONS]" >&2; exit 2 ;;
  esac
done
for tool in lv2bench lv2ls; do
  command -v "$tool" >/dev/null || { echo "$tool not found: run scripts/install-deps.sh" >&2; exit 1; }
done

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null
source build-bench/identity.sh  # our URI and name, from src/Identity.h

# Our build's bundle first, then Debian's plug-ins.
export LV2_PATH=$PWD/build-bench/bundles:/usr/lib/lv2
export XDG_STATE_HOME=$(mktemp -d)  # the effect's dump file
trap 'rm -rf "$XDG_STATE_HOME"' EXIT

plugins=(
  "$BRAKVANE_LV2_URI|$BRAKVANE_EFFECT_NAME (ours)"
  "http://calf.sourceforge.net/plugins/Crusher|Calf Crusher"
  "http://calf.sourceforge.net/plugins/EnvelopeFilter|Calf Envelope Filter"
  "urn:zamaudio:ZamEQ2|ZamEQ2"
)
listed=$(lv2ls)

printf '%s frames in blocks of %s, the fastest of %s runs each\n' "$frames" "$block" "$repetitions"
printf '%-22s %10s %10s %8s\n' "plug-in" "seconds" "ns/frame" "x ours"
ours=
for entry in "${plugins[@]}"; do
  uri=${entry%%|*} label=${entry#*|}
  if ! grep -qxF "$uri" <<<"$listed"; then
    printf '%-22s %s\n' "$label" "not installed ($uri)"
    continue
  fi
  best=
  for ((r = 0; r < repetitions; ++r)); do
    out=$(lv2bench -f -b "$block" -n "$frames" "$uri" 2>&1) || true
    seconds=$(awk -v uri="$uri" '$4 == uri { print $3 }' <<<"$out")
    if [ -z "$seconds" ]; then
      why=$(grep -o 'requires feature <[^>]*>' <<<"$out" | head -1 || true)
      best=
      break
    fi
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
    fi
  done
  if [ -z "$best" ]; then
    printf '%-22s %s\n' "$label" "skipped by lv2bench: ${why:-it ran nothing}"
    continue
  fi
  [ "$uri" = "$BRAKVANE_LV2_URI" ] && ours=$best
  awk -v label="$label" -v s="$best" -v n="$frames" -v ours="$ours" 'BEGIN {
    printf "%-22s %10.6f %10.2f %8s\n", label, s, s * 1e9 / n,
      ours == "" ? "-" : sprintf("%.2f", s / ours) }'
done
