#!/usr/bin/env bash
# Renders the demo: builds the plug-in and brakvane-render, then plays a synthesised four-bar
# drum and bass loop through each of the 16 programs, writing one WAV and one PNG per program
# and the dry loop beside them.
#
#   scripts/demo.sh [DIR]      (DIR defaults to build/demo)
#
# On a fresh Debian 12 machine run it as root: it installs what the build needs first.
set -euo pipefail

out=${1:-}
if [ -n "$out" ] && [ "${out#/}" = "$out" ]; then out="$PWD/$out"; fi
cd "$(dirname "$0")/.."
out=${out:-$PWD/build/demo}

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target brakvane-render
build/brakvane-render --demo "$out"

echo
echo "The demo is in $out:"
echo "  dry-loop.wav             the loop that went in (44100 Hz, stereo, 16-bit)"
echo "  NN-NAME.wav              the loop through program NN, with two seconds of tail"
echo "  NN-NAME.png              its input and output waveforms (1200 x 600)"
