#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and is missing.
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"

# LV2: lv2-dev has the headers and lv2_validate, which runs sordi's sord_validate; lilv-utils has
# lv2ls, lv2info and lv2apply, liblilv-dev the hosts' library the tests read the bundle with.

install_packages \
  build-essential cmake pkg-config binutils \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libpng-dev zlib1g-dev libsndfile1-dev \
  libcairo2-dev libfreetype-dev fonts-dejavu-core \
  libx11-dev libxtst-dev xvfb \
  clang libclang-rt-14-dev \
  zam-plugins \
  ardour \
  lv2-dev liblilv-dev lilv-utils sordi
