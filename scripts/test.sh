#!/usr/bin/env bash
# Builds the plug-in and passes every test: the ordinary build, then the whole suite under
# AddressSanitizer with UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer,
# the Windows DLLs under wine, the check in Ardour and a minute of fuzzing. Any failing stage
# stops the script with its exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
run_suite() {  # build folder, cmake options, ctest options
  local dir=$1 options=$2 filter=$3
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo $options >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" $filter
}

stages=0
stage() { stages=$((stages + 1)); echo "== $*"; }

stage "tests"
run_suite build "" ""
stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan "-DBRAKVANE_SANITIZE=address" ""
stage "concurrency tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1 \
  run_suite build-tsan "-DBRAKVANE_SANITIZE=thread" "-R Concurrency"
stage "Windows DLLs under wine"
scripts/test-windows.sh
stage "the plug-in in another host: Debian's Ardour 7, headless"
scripts/ardour-check.sh
stage "the effect under libFuzzer for 60 seconds (clang, AddressSanitizer, UndefinedBehaviorSanitizer)"
scripts/fuzz.sh 60

echo "== all stages"
echo "stages: $stages passed, 0 failed"
