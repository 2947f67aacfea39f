#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and fuzzes for SECONDS in all. The effect's
# target (brakvane_fuzz) has half the time; the state loads — the VST 2 plug-in's chunk and our VST 3
# and CLAP plug-ins' states (brakvane_fuzz_vst2chunk, brakvane_fuzz_vst3, brakvane_fuzz_clap), where
# the build makes them — share the other half. Each first replays the inputs that found faults in
# it before (fuzz/regressions, and fuzz/regressions-vst2chunk, -vst3 and -clap, where there are
# any), then grows new inputs from its seeds (fuzz/corpus, fuzz/corpus-vst2chunk, -vst3, -clap).
# Exits non-zero on a crash, a sanitizer report or a failed check; the input that did it is left
# in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS}
dir=build-fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p "$dir/artifacts" "$dir/state"
export XDG_STATE_HOME="$PWD/$dir/state"  # the effect's dump file

jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
shopt -s nullglob

fuzz() {  # the target, its seconds, its name in fuzz/ (corpus, regressions), its own folder
  local fuzzer=("$dir/$1" -artifact_prefix="$dir/artifacts/") regressions
  mkdir -p "$dir/corpus$3"
  regressions=(fuzz/regressions$3/*)
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "-- $1: ${#regressions[@]} inputs that found faults before"
    "${fuzzer[@]}" "${regressions[@]}"
  fi
  echo "-- $1: fuzzing for $2 s in $jobs processes"
  "${fuzzer[@]}" -max_total_time="$2" -timeout=20 -fork="$jobs" -print_final_stats=1 \
    "$dir/corpus$3" "fuzz/corpus$3"
}

states=()
for target in brakvane_fuzz_vst2chunk brakvane_fuzz_vst3 brakvane_fuzz_clap; do
  if [ -x "$dir/$target" ]; then states+=("$target"); fi
done
share=$((seconds / 2 / (${#states[@]} > 0 ? ${#states[@]} : 1)))
if [ "$share" -lt 1 ]; then share=1; fi
fuzz brakvane_fuzz $((seconds - share * ${#states[@]})) ""
for target in "${states[@]}"; do
  fuzz "$target" "$share" "-${target#brakvane_fuzz_}"
done
