#!/usr/bin/env bash
# The aarch64 plug-ins under emulation. Installs what the build machine's own build needs
# (scripts/install-deps.sh), builds the aarch64 ones (scripts/build-arm64.sh) and the build
# machine's plug-ins and renderer in build/, then runs the aarch64 build's tests with ctest, every
# test program under qemu-aarch64: the plug-in's tests and the golden table through the aarch64
# binary, the in-process tests, the no-allocation tests, the editor's on Xvfb, the torture tool, no
# fused multiply-add in its code, every program's demo render equal to build/'s byte for byte; the
# LV2 bundle through Debian's validator and tools, its Turtle files equal to build/'s, and the
# aarch64 lv2apply's renders equal to the renderer's and to the build machine's lv2apply with
# build/'s bundle; the VST 3 bundle's tests through its module, its exports, and every program
# rendered through it equal to build/'s bundle's renders byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh
scripts/build-arm64.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target brakvane brakvane-render brakvane_lv2_bundle \
  brakvane_vst3
ctest --preset arm64 -j "$jobs"
