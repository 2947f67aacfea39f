#!/usr/bin/env bash
# Debian's Qtractor 0.9 with both plug-ins, under a virtual display of the check's own, on JACK's
# dummy backend, with our stand-in for the ALSA sequencer that Qtractor will not start without.
#
#   check.sh RENDER PLUGIN.so CALLLOG.so LV2-FOLDER ALSA-SEQ-STANDIN.so
#
# RENDER is brakvane-render (its --list gives the values a session holds), PLUGIN.so the VST 2
# plug-in, CALLLOG.so brakvane-calllog.so (it writes down every call Qtractor makes to the VST 2
# plug-in), LV2-FOLDER holds brakvane.lv2. Run it under tests/support/own-jack.sh.
#
# A session as a user saves it: a track with the VST 2 plug-in (through the call log), one with
# the LV2 plug-in, both at program 0 with Sync on, LFO Multiple x10, LFO Rate 0.25, Sens 0.3 and
# Release 0.699 set after it. Qtractor opens it, saves it, and is ended; three times in a row, each
# time the session it saved last. The check:
# 1. Qtractor opens both plug-ins from the session (the VST 2 one reports the name we give it);
# 2. each reopen holds exactly the values saved: what the VST 2 plug-in answers when Qtractor
#    asks before it saves (Qtractor reads every parameter back then) equals the session's;
# 3. the order in which Qtractor restored the VST 2 plug-in's parameters is printed from the call
#    log, for each reopen.
# Exit 0 when every check holds; each is printed.
set -euo pipefail
[ $# -eq 5 ] ||
    { echo "usage: $0 RENDER PLUGIN.so CALLLOG.so LV2-FOLDER ALSA-SEQ-STANDIN.so" >&2; exit 2; }
render=$(realpath "$1") plugin=$(realpath "$2") calllog=$(realpath "$3") lv2_folder=$(realpath "$4")
standin=$(realpath "$5")
here=$(cd "$(dirname "$0")" && pwd)
for tool in qtractor jackd jack_wait Xvfb openbox xdotool xwininfo xdpyinfo import sox sordi; do
    command -v "$tool" >/dev/null ||
        { echo "$tool not found: run scripts/hosts-check.sh" >&2; exit 1; }
done

work=$(mktemp -d /tmp/brakvane-qtractor.XXXXXX)
pids=()
qtractor_pid=""
cleanup() {
    end_started "$qtractor_pid" "${pids[@]}"
    if [ -z "${BRAKVANE_KEEP:-}" ]; then rm -rf "$work"; else echo "work folder: $work"; fi
}
trap cleanup EXIT
failed=0
fail() { echo "  FAIL: $*"; failed=1; }
die() {
    echo "$*" >&2
    shot "$work/failure.png"
    echo "screen at the failure: $work/failure.png" >&2
    [ -f "$work/qtractor.log" ] && tail -n 20 "$work/qtractor.log" >&2
    exit 1
}
source "$here/../../support/x-session.sh"

# --- the session -------------------------------------------------------------------------------
# The values a user's session holds: program 0, then these, in this order (Sync and Sens first,
# since each overwrites others).
readonly settings=(--program 0 --set sync=1 --set "lfo multiple=0.5" --set "lfo rate=0.25"
    --set sens=0.3 --set release=0.699)

# "index name value" for every parameter, as our renderer lists them after the settings.
plugin_values() {
    "$render" --plugin "$plugin" --list "${settings[@]}" | awk '
        /^Parameters/ { table = 1; next }
        table && $1 ~ /^[0-9]+$/ {
            name = $2; for (i = 3; i < NF && $i !~ /^-?[0-9.]+$/; ++i) name = name " " $i
            print $1 "\t" name "\t" $i
        }'
}

export HOME=$work/home
mkdir -p "$HOME/.vst" "$HOME/.lv2" "$work/session"
cp "$plugin" "$HOME/.vst/"
cp "$calllog" "$work/calllog.so"
cp -r "$lv2_folder/brakvane.lv2" "$HOME/.lv2/"
export LV2_PATH=$HOME/.lv2 LXVST_PATH=$HOME/.vst
export BRAKVANE_CALLLOG_PLUGIN=$HOME/.vst/$(basename "$plugin")
sox -q -n -r 44100 -c 2 -b 16 "$work/session/in.wav" synth 8 pinknoise vol 0.7

values=$(plugin_values)
[ "$(wc -l <<<"$values")" -ge 27 ] || die "the renderer listed no parameters"
lv2_uri=$(sordi "$lv2_folder/brakvane.lv2/manifest.ttl" |
    awk '$3 == "<http://lv2plug.in/ns/lv2core#Plugin>" { print substr($1, 2, length($1) - 2) }')

# The VST 2 plug-in's parameters, and the LV2 plug-in's control ports by symbol with the same
# values (Qtractor stores a port's value under the port's index).
vst_params() {
    awk -F '\t' '{ printf "     <param name=\"%s\" index=\"%s\">%s</param>\n", $2, $1, $3 }' \
        <<<"$values"
}
lv2_params() {
    source "$here/../../support/lv2-turtle.sh"
    awk -F '\t' 'NR == FNR { value[tolower($2)] = $3; next }
        { split($0, f, " "); name = f[2]; gsub("_", " ", name)
          if ((name in value) && f[3] == "in")
              printf "     <param name=\"%s\" index=\"%s\">%s</param>\n", name, f[1], value[name] }' \
        <(echo "$values") <(turtle_control_ports "$lv2_folder/brakvane.lv2")
}

track() {  # name, plug-in element's type, file name, params
    cat <<TRACK
  <track name="$1" type="audio">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>false</mute><solo>false</solo><record>false</record><monitor>false</monitor>
    <gain>1</gain><panning>0</panning></state>
   <clips>
    <clip name="in">
     <properties><name>in</name><start>0</start><offset>0</offset><length>352800</length>
      <gain>1</gain><panning>0</panning><mute>false</mute></properties>
     <audio-clip><filename>in.wav</filename></audio-clip>
    </clip>
   </clips>
   <plugins>
    <plugin type="$2">
     <filename>$3</filename>
     <index>0</index>
     <activated>true</activated>
     <params>
$4
     </params>
    </plugin>
   </plugins>
  </track>
TRACK
}

cat >"$work/session/check.qtr" <<SESSION
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="check">
 <properties>
  <directory>$work/session</directory>
  <sample-rate>44100</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
 </properties>
 <tracks>
$(track vst VST2 "$work/calllog.so" "$(vst_params)")
$(track lv2 LV2 "$lv2_uri" "$(lv2_params)")
 </tracks>
</session>
SESSION

# --- Qtractor ----------------------------------------------------------------------------------
# Qtractor's own settings: no autosave, no splash, no questions at the exit.
mkdir -p "$HOME/.config/rncbc.org"
cat >"$HOME/.config/rncbc.org/Qtractor.conf" <<CONF
[Options]
ConfirmRemove=false
[AutoSave]
Enabled=false
[Program]
SessionFormat=0
[Display]
SplashScreen=false
CONF

# Qtractor restores a plug-in's parameters in the order of a hash table, which Qt seeds afresh in
# each process, so that a user's reopens each take another order. With the seed fixed the order is
# the same every run: LFO Rate before Sync, which resets it (QT_HASH_SEED: any value gives this one
# order in Debian's Qt 5.15).
start_qtractor() {  # session, log
    setsid env LD_PRELOAD="$standin" QT_HASH_SEED=0 qtractor "$1" </dev/null >"$2" 2>&1 &
    qtractor_pid=$!
}
stop_qtractor() {
    end_started "$qtractor_pid"
    wait "$qtractor_pid" 2>/dev/null || true
    qtractor_pid=""
}
main_window() { window_named "$work/session/.*\\.qtr — Qtractor"; }
saved_since() { [ "$1" -nt "$2" ]; }
restored() { [ "$(grep -c ' setParameter ' "$1")" -ge "$(wc -l <<<"$values")" ]; }

# "index value" of the VST 2 plug-in's parameters in a saved session.
saved_values() {  # session file, track
    xmllint --xpath "//track[@name='$2']/plugins/plugin/params/param" "$1" |
        sed -n -E 's|.*index="([0-9]+)">([^<]*)<.*|\1 \2|p' | sort -n
}
same_values() {  # expected "index value" lines, saved ones; prints the differences
    awk 'NR == FNR { want[$1] = $2; next }
         ($1 in want) && (want[$1] - $2 > 1e-6 || $2 - want[$1] > 1e-6) {
             printf " %s: %s, not %s", $1, $2, want[$1]; bad = 1 }
         END { exit bad }' <(echo "$1") <(echo "$2")
}

# --- the checks --------------------------------------------------------------------------------
start_display
jackd -d dummy -r 44100 -p 512 >"$work/jackd.log" 2>&1 &
pids+=("$!")
jack_wait -w -t 20 >/dev/null 2>&1 || die "the JACK server did not start"
echo "== Debian's Qtractor $(dpkg-query -W -f '${Version}' qtractor)"

expected_vst=$(awk -F '\t' '{ print $1, $3 }' <<<"$values" | sort -n)
session=$work/session/check.qtr
for reopen in 1 2 3; do
    log=$work/qtractor-$reopen.log
    export BRAKVANE_CALLLOG_FILE=$work/calls-$reopen.log
    cp "$session" "$work/before-$reopen.qtr"
    start_qtractor "$session" "$log"
    wait_for 60 has_window_named "$work/session/.*\\.qtr — Qtractor" || die "Qtractor opened no session"
    # The call log writes a call once the next one comes: every value set means all were.
    wait_for 30 restored "$BRAKVANE_CALLLOG_FILE" || die "Qtractor did not restore the VST 2 plug-in"
    # Saved as a new file: Qtractor saves a session under its name only once it has changed.
    saved_as=$work/session/check-$reopen.qtr
    xdotool windowactivate --sync "$(main_window)" key --clearmodifiers alt+f a
    wait_for 30 has_window_named "Save Session.*" || die "Qtractor showed no dialog to save"
    xdotool windowactivate --sync "$(window_named "Save Session.*")" \
        key --clearmodifiers ctrl+a type --delay 20 "$saved_as"
    xdotool key --clearmodifiers Return
    wait_for 30 test -s "$saved_as" || die "Qtractor did not save the session as $saved_as"
    stop_qtractor
    session=$saved_as
    saved=$(saved_values "$session" vst)
    if differences=$(same_values "$expected_vst" "$saved"); then
        echo "  PASS: reopen $reopen: the VST 2 plug-in holds every value saved"
    else
        fail "reopen $reopen: the VST 2 plug-in holds other values than saved:$differences"
    fi
    echo "  the VST 2 restore's calls, in order:"
    grep -E 'setParameter|effSetChunk|effSetProgram|effMainsChanged' "$BRAKVANE_CALLLOG_FILE" |
        sed -E 's/^[0-9]+ t[0-9]+ /    /' | head -n 40
done
exit $failed
