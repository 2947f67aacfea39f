#!/usr/bin/env bash
# Builds the libFuzzer target with clang (build-fuzz/) and fuzzes the effect for SECONDS: first
# the inputs of fuzz/regressions (faults found before), then new inputs grown from the seeds of
# fuzz/corpus. Exits non-zero on a crash, a sanitizer report or a failed check; the input that
# did it is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS}
dir=build-fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/state"
fuzzer=("$dir/brakvane_fuzz" -artifact_prefix="$dir/artifacts/")
export XDG_STATE_HOME="$PWD/$dir/state"  # the effect's dump file

shopt -s nullglob
regressions=(fuzz/regressions/*)
if [ ${#regressions[@]} -gt 0 ]; then
  echo "-- ${#regressions[@]} inputs that found faults before"
  "${fuzzer[@]}" "${regressions[@]}"
fi

jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
echo "-- fuzzing for $seconds s in $jobs processes"
"${fuzzer[@]}" -max_total_time="$seconds" -timeout=20 -fork="$jobs" -print_final_stats=1 \
  "$dir/corpus" fuzz/corpus
