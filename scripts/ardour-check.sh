#!/usr/bin/env bash
# The plug-in in a host that we did not write: renders it through Debian's Ardour 7 without its
# GUI and compares the export with our own host's rendering, checks that a saved and reopened
# session keeps what the user set, and prints the order in which Ardour calls the plug-in; then
# drives Ardour's GUI under a virtual display to check the editor in it (tests/hosts/ardour/gui-check.sh).
# Installs what is missing (ardour among it; as root), builds in build-ardour and runs the checks
# as their CTest tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset ardour >/dev/null
cmake --build --preset ardour -j "$(nproc)"
ctest --preset ardour
