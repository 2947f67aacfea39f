#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and is missing.
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"

install_packages \
  build-essential cmake pkg-config binutils \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libpng-dev zlib1g-dev libsndfile1-dev \
  libcairo2-dev libfreetype-dev fonts-dejavu-core \
  libx11-dev libxtst-dev xvfb \
  clang libclang-rt-14-dev \
  zam-plugins \
  ardour \
  openbox xdotool imagemagick x11-utils xrestop gdb
