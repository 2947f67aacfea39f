#!/usr/bin/env bash
# The plug-in in a host that we did not write: renders it through Debian's Ardour 7 without its
# GUI and compares the export with our own host's rendering, checks that a saved and reopened
# session keeps what the user set, and prints the order in which Ardour calls the plug-in.
# Installs what is missing (ardour among it; as root), builds in build-ardour and runs the check
# as its CTest test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset ardour >/dev/null
cmake --build --preset ardour -j "$(nproc)"
ctest --preset ardour
