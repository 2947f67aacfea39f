#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and fuzzes for SECONDS in all: the effect
# (brakvane_fuzz) for three quarters of them, then the VST 3 bundle's component states
# (brakvane_fuzz_vst3) for the last quarter. Each first replays the inputs that found faults in
# it before (fuzz/regressions; fuzz/regressions-vst3 for the bundle's, where there are any), then
# grows new inputs from its seeds (fuzz/corpus, fuzz/corpus-vst3). Exits non-zero on a crash, a sanitizer report or a failed
# check; the input that did it is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS}
dir=build-fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p "$dir/corpus" "$dir/corpus-vst3" "$dir/artifacts" "$dir/state"
export XDG_STATE_HOME="$PWD/$dir/state"  # the effect's dump file

jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
shopt -s nullglob

fuzz() {  # the target, its seconds, its name in fuzz/ (corpus, regressions), its own folder
  local fuzzer=("$dir/$1" -artifact_prefix="$dir/artifacts/") regressions
  regressions=(fuzz/regressions$3/*)
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "-- $1: ${#regressions[@]} inputs that found faults before"
    "${fuzzer[@]}" "${regressions[@]}"
  fi
  echo "-- $1: fuzzing for $2 s in $jobs processes"
  "${fuzzer[@]}" -max_total_time="$2" -timeout=20 -fork="$jobs" -print_final_stats=1 \
    "$dir/corpus$3" "fuzz/corpus$3"
}

vst3_seconds=$((seconds / 4))
if [ "$vst3_seconds" -lt 1 ]; then vst3_seconds=1; fi
effect_seconds=$((seconds - vst3_seconds))
if [ "$effect_seconds" -lt 1 ]; then effect_seconds=1; fi
fuzz brakvane_fuzz "$effect_seconds" ""
fuzz brakvane_fuzz_vst3 "$vst3_seconds" -vst3
