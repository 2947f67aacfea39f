#!/usr/bin/env bash
# Cross-builds the plug-in for 64-bit ARM Linux with Debian's aarch64 compiler: build-arm64/
# brakvane.so, and the tests and tools that run it under qemu-user (scripts/test-arm64.sh). As
# root it first installs what it needs: the compiler, qemu, and the arm64 -dev packages of the
# libraries beside the build machine's own (dpkg's multiarch).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

# libc6:arm64 comes with the -dev packages: qemu runs the programs against these libraries.
# X11's and XTest's for the editor and its tests, libsndfile's, libsamplerate's and cairo's
# for the renderer.
packages=(
  g++-aarch64-linux-gnu qemu-user-static cmake make pkg-config
  libpng-dev:arm64 zlib1g-dev:arm64 libx11-dev:arm64 libxtst-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64
  libsndfile1-dev:arm64 libsamplerate0-dev:arm64 libcairo2-dev:arm64 libfreetype-dev:arm64
)

install_packages "${packages[@]}"
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$(nproc)"
echo "built build-arm64/brakvane.so"
