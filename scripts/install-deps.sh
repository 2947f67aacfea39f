#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and is missing: what
# the demo builds with (lib/packages.sh), then the tests' own.
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"

# LV2: lv2-dev has the headers and lv2_validate, which runs sordi's sord_validate; lilv-utils has
# lv2ls, lv2info, lv2apply and lv2bench, liblilv-dev the hosts' library the tests read the bundle
# with. jalv plays the plug-in on a JACK server (jackd2) beside the tests' own JACK client
# (libjack-jackd2-dev); calf-plugins has LV2 effects that lv2bench times beside ours.

# jackd2 asks whether to let the audio group use real-time scheduling; the answer only writes
# /etc/security/limits.d. Answered here, so that the install never waits: no (the tests' server
# has real-time scheduling as root, and runs without it, saying so, when refused).
if ! package_installed jackd2; then
  need_root "apt-get install --no-install-recommends jackd2"
  echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
fi

install_packages "${demo_packages[@]}" \
  binutils \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libsamplerate0-dev libxtst-dev xvfb sox \
  clang libclang-rt-14-dev \
  zam-plugins \
  ardour \
  lv2-dev liblilv-dev lilv-utils sordi \
  jalv jackd2 libjack-jackd2-dev calf-plugins \
  openbox xdotool imagemagick x11-utils xrestop gdb
