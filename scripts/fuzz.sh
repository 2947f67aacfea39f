#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and fuzzes for SECONDS in all: first the
# inputs of fuzz/regressions (faults the effect's target found before), then new inputs grown from
# each target's seeds. The effect's target (seeds: fuzz/corpus) has half the time; the state loads
# of our VST 3 and CLAP plug-ins (fuzz/corpus-vst3, fuzz/corpus-clap), where the build makes them,
# share the other half. Exits non-zero on a crash, a sanitizer report or a failed check; the input
# that did it is left in build-fuzz/artifacts/.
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

# TARGET SECONDS SEEDS CORPUS: fuzzes one target, its new inputs kept in CORPUS.
fuzz() {
  mkdir -p "$4"
  echo "-- $1: fuzzing for $2 s in $jobs processes"
  "$dir/$1" -artifact_prefix="$dir/artifacts/" -max_total_time="$2" -timeout=20 -fork="$jobs" \
    -print_final_stats=1 "$4" "$3"
}

shopt -s nullglob
regressions=(fuzz/regressions/*)
if [ ${#regressions[@]} -gt 0 ]; then
  echo "-- ${#regressions[@]} inputs that found faults before"
  "$dir/brakvane_fuzz" -artifact_prefix="$dir/artifacts/" "${regressions[@]}"
fi

states=()
for target in brakvane_fuzz_vst3 brakvane_fuzz_clap; do
  if [ -x "$dir/$target" ]; then states+=("$target"); fi
done
share=$((seconds / 2 / (${#states[@]} > 0 ? ${#states[@]} : 1)))
if [ "$share" -lt 1 ]; then share=1; fi
fuzz brakvane_fuzz $((seconds - share * ${#states[@]})) fuzz/corpus "$dir/corpus"
for target in "${states[@]}"; do
  format=${target#brakvane_fuzz_}
  fuzz "$target" "$share" "fuzz/corpus-$format" "$dir/corpus-$format"
done
