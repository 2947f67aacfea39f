#!/usr/bin/env bash
# Renders the demo: builds everything that `cmake --install build` installs (the VST 2 plug-in,
# the LV2 bundle with its UI, brakvane-render, brakvane-panel and brakvane-torture: the target
# `installable`), then plays a synthesised four-bar drum and bass loop through each of the 16
# programs, writing one WAV and one PNG per program and the dry loop beside them.
#
#   scripts/demo.sh [DIR]      (DIR defaults to build/demo)
#
# It needs only what those build and run with (demo_packages in lib/packages.sh: a compiler,
# CMake, pkg-config, libsndfile, cairo, libpng, X11, LV2, lilv, the DejaVu fonts). Run as root, it
# installs whichever of them are missing, and leaves the build folder to the checkout's owner; as
# any other user it runs when they are all there. A new build folder is configured without the
# tests and the benchmark, whose libraries the demo does not need (`cmake --preset default` turns
# them on again); an existing one is built as it stands.
set -euo pipefail

out=${1:-}
if [ -n "$out" ] && [ "${out#/}" = "$out" ]; then out="$PWD/$out"; fi
cd "$(dirname "$0")/.."
out=${out:-$PWD/build/demo}
source scripts/lib/packages.sh

install_packages "${demo_packages[@]}"
if [ ! -f build/CMakeCache.txt ]; then
  cmake --preset default -DBRAKVANE_TESTS=OFF -DBRAKVANE_BENCH=OFF >/dev/null
fi
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target installable
build/brakvane-render --demo "$out"
# What root built in another user's checkout is theirs: their `cmake --install build` writes its
# manifest into the build folder.
if [ "$(id -u)" -eq 0 ]; then chown -R --reference=. build; fi

echo
echo "The demo is in $out:"
echo "  dry-loop.wav             the loop that went in (44100 Hz, stereo, 16-bit)"
echo "  NN-NAME.wav              the loop through program NN, with two seconds of tail"
echo "  NN-NAME.png              its input and output waveforms (1200 x 600)"
