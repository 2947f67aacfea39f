#!/usr/bin/env bash
# The aarch64 plug-in under emulation. Builds it (scripts/build-arm64.sh) and the build machine's
# renderer in build/, then runs the aarch64 build's tests with ctest, every test program under
# qemu-aarch64: the plug-in's tests and the golden table through the aarch64 binary, the
# in-process tests, the no-allocation test, the editor's on Xvfb, the torture tool, no fused
# multiply-add in its code, and every program's demo render equal to build/'s byte for byte.
# The reference build needs what scripts/install-deps.sh installs (scripts/test.sh runs it).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/build-arm64.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target brakvane brakvane-render
ctest --preset arm64 -j "$jobs"
