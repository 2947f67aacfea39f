#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and is missing: what
# the demo builds with, then the tests' own (demo_packages and test_packages in lib/packages.sh).
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"

# jackd2 asks whether to let the audio group use real-time scheduling; the answer only writes
# /etc/security/limits.d. Answered here, so that the install never waits: no (the tests' server
# has real-time scheduling as root, and runs without it, saying so, when refused).
if ! package_installed jackd2; then
  need_root "apt-get install --no-install-recommends jackd2"
  echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
fi
install_packages "${demo_packages[@]}" "${test_packages[@]}"
