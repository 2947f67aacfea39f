#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and is missing: what
# the demo builds with (lib/packages.sh), then the tests' own.
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"

install_packages "${demo_packages[@]}" \
  binutils \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libsamplerate0-dev libxtst-dev xvfb sox \
  clang libclang-rt-14-dev \
  zam-plugins \
  ardour
