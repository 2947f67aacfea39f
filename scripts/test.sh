#!/usr/bin/env bash
# Builds the plug-in and passes every test: the ordinary build, then the whole suite under
# AddressSanitizer with UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer,
# the Windows DLLs under wine, the aarch64 plug-ins under qemu, the check in Ardour and a minute of
# fuzzing. Any failing stage stops the script with its exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
run_suite() {  # the preset (CMakePresets.json) that configures, builds and tests
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

stages=0
stage() { stages=$((stages + 1)); echo "== $*"; }

stage "tests"
run_suite default
stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_suite asan
stage "concurrency tests under ThreadSanitizer"
run_suite tsan
stage "a new machine"
scripts/test-new-machine.sh
stage "Windows DLLs under wine"
scripts/test-windows.sh
stage "the aarch64 VST 2 and LV2 plug-ins under qemu-user, their renders against x86-64's"
scripts/test-arm64.sh
stage "the plug-in in another host: Debian's Ardour 7, headless and its GUI"
scripts/ardour-check.sh
stage "the effect under libFuzzer for 60 seconds (clang, AddressSanitizer, UndefinedBehaviorSanitizer)"
scripts/fuzz.sh 60

echo "== all stages"
echo "stages: $stages passed, 0 failed"
