#!/usr/bin/env bash
# Builds the plug-in and passes every test: the ordinary build, then the whole suite under
# AddressSanitizer with UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer,
# the Windows DLLs, the VST 3 bundle and the CLAP library under wine, the aarch64 plug-ins under
# qemu, the checks in Ardour and in Debian's other hosts, and a minute of fuzzing. Any failing
# stage stops the script with its exit code.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
run_suite() {  # the preset (CMakePresets.json) that configures, builds and tests
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

# Each stage's wall time, printed when it ends and again in a table at the end, with the total;
# a failing stage is named there too.
stage_names=() stage_times=() current="" began=0
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
end_stage() {
  [ -n "$current" ] || return 0
  stage_names+=("$current")
  stage_times+=($((SECONDS - began)))
  echo "== $current: $(minutes "${stage_times[-1]}")"
  current=""
}
stage() { end_stage; current=$*; began=$SECONDS; echo "== $*"; }
summary() {
  local status=$? failed=$current i
  end_stage
  echo "== stage times"
  for i in "${!stage_names[@]}"; do
    printf '  %-14s %s\n' "$(minutes "${stage_times[$i]}")" "${stage_names[$i]}"
  done
  printf '  %-14s %s\n' "$(minutes "$SECONDS")" "in all"
  if [ "$status" -ne 0 ]; then
    echo "failed: ${failed:-before the first stage} (exit status $status)"
  else
    echo "stages: ${#stage_names[@]} passed, 0 failed"
  fi
}
trap summary EXIT

stage "the packages the tests need"
scripts/install-deps.sh
stage "tests"
run_suite default
stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_suite asan
stage "concurrency tests under ThreadSanitizer"
run_suite tsan
stage "a new machine"
scripts/test-new-machine.sh
stage "Windows DLLs, the 64-bit VST 3 bundle and CLAP library under wine"
scripts/test-windows.sh
stage "the aarch64 VST 2, VST 3, CLAP and LV2 plug-ins under qemu-user, their renders against x86-64's"
scripts/test-arm64.sh
stage "the plug-in in another host: Debian's Ardour 7, headless and its GUI"
scripts/ardour-check.sh
stage "the plug-ins in Debian's other hosts: ecasound, Audacity, Qtractor, MusE"
scripts/hosts-check.sh
stage "the effect, the VST 2 chunk and the VST 3 and CLAP plug-ins' states under libFuzzer for 60 seconds (clang, AddressSanitizer, UndefinedBehaviorSanitizer)"
scripts/fuzz.sh 60
end_stage
