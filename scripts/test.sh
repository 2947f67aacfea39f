#!/usr/bin/env bash
# Builds the plug-in and passes every test: the ordinary build, then the whole suite under
# AddressSanitizer with UndefinedBehaviorSanitizer, then the concurrency tests under
# ThreadSanitizer.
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

echo "== tests"
run_suite build "" ""
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan "-DBRAKVANE_SANITIZE=address" ""
echo "== concurrency tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1 \
  run_suite build-tsan "-DBRAKVANE_SANITIZE=thread" "-R Concurrency"
echo "== Windows DLLs under wine"
scripts/test-windows.sh
echo "== the plug-in in another host: Debian's Ardour 7, headless"
scripts/ardour-check.sh
echo "== the effect under libFuzzer for 60 seconds (clang, AddressSanitizer, UndefinedBehaviorSanitizer)"
scripts/fuzz.sh 60
