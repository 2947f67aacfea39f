#!/usr/bin/env bash
# Debian's ecasound, a console host without a transport, plays the LV2 plug-in with each of the
# bundle's presets: ecasound takes the preset's values as its effect parameters (every control
# port in index order; those the preset leaves out at their defaults), and its float output must
# equal, sample for sample, our renderer's playing of that program without a transport.
#
#   check.sh RENDER PLUGIN.so COMPARE LV2-FOLDER URI
#
# RENDER is brakvane-render, PLUGIN.so the VST 2 plug-in it plays, COMPARE
# brakvane-ardour-compare (its "same" compares two stereo files), LV2-FOLDER holds brakvane.lv2.
# A second pass plays one preset at 48 kHz in blocks of 64 frames, in ecasound and the renderer.
# Exit 0 when every preset is equal; each is printed.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 RENDER PLUGIN.so COMPARE LV2-FOLDER URI" >&2; exit 2; }
render=$1 plugin=$2 compare=$3 lv2_folder=$4 uri=$5
bundle=$lv2_folder/brakvane.lv2
source "$(dirname "$0")/../../support/lv2-turtle.sh"
for tool in ecasound sox sordi; do
    command -v "$tool" >/dev/null ||
        { echo "$tool not found: run scripts/hosts-check.sh" >&2; exit 1; }
done

work=$(mktemp -d /tmp/brakvane-ecasound.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work LV2_PATH=$lv2_folder

# ecasound's -elv2 parameters: every control port of the plug-in, outputs included, by index.
ports=$(turtle_control_ports "$bundle")
[ "$(wc -l <<<"$ports")" -gt 20 ] || { echo "no control ports in $bundle" >&2; exit 1; }
parameters() {  # preset uri
    local values
    values=$(turtle_preset_values "$bundle" "$1")
    awk 'NR == FNR { value[$1] = $2; next }
         { printf "%s%s", sep, ($2 in value) ? value[$2] : ($3 == "out" ? 0 : $4); sep = "," }' \
        <(echo "$values") <(echo "$ports")
}

failed=0
# Plays the preset in ecasound and through the renderer, and compares.
check_preset() {  # preset uri, label, rate, ecasound's block (frames; empty for its default)
    local preset=$1 label=$2 rate=$3 block=$4 input=$work/in-$3.wav name=$work/$2-$3 result
    [ -f "$input" ] || sox -q -n -r "$rate" -c 2 -e float -b 32 "$input" synth 4 pinknoise vol 0.7
    timeout 120 ecasound -q ${block:+-b:$block} -f:f32_le,2,"$rate" -i "$input" -o "$name.eca.wav" \
        -elv2:"$uri,$(parameters "$preset")" </dev/null >"$name.eca.log" 2>&1 ||
        { cat "$name.eca.log"; echo "ecasound failed on $label" >&2; exit 1; }
    "$render" -q --plugin "$plugin" --program "$label" --no-transport --bits float \
        ${block:+--block $block} "$input" "$name.ref.wav"
    if result=$("$compare" same "$name.ref.wav" "$name.eca.wav" 0 2>&1) &&
        grep -q "(from 0; \([0-9]*\) and \1)" <<<"$result"; then
        echo "  PASS: $label at $rate Hz${block:+ in blocks of $block}: every sample as ours"
    else
        echo "  FAIL: $label at $rate Hz${block:+ in blocks of $block}: $result"
        failed=1
    fi
}

presets=$(turtle_presets "$bundle")
echo "== ecasound $(ecasound --version | sed -n '1s/.* v//p'):" \
    "the $(wc -l <<<"$presets") presets of $bundle"
while IFS=$'\t' read -r preset label; do
    check_preset "$preset" "$label" 44100 ""
done <<<"$presets"
IFS=$'\t' read -r preset label < <(sed -n 2p <<<"$presets")
check_preset "$preset" "$label" 48000 64
exit $failed
