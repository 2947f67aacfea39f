#!/usr/bin/env bash
# The plug-ins in Debian's other hosts: ecasound (every LV2 preset against our renderer), Audacity
# (through its scripting pipe, and its realtime editor), Qtractor and MusE (under a virtual display,
# on JACK's dummy backend, with our stand-in for the ALSA sequencer where the kernel has none).
# Installs what is missing (the hosts among it; as root), builds in build-hosts and runs the checks
# as their CTest tests (label hosts), one after the other. BRAKVANE_JOBS: the build's jobs (all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/lib/packages.sh
install_packages "${hosts_packages[@]}"

cmake --preset hosts >/dev/null
cmake --build --preset hosts -j "${BRAKVANE_JOBS:-$(nproc)}"
ctest --preset hosts
