#!/usr/bin/env bash
# The plug-in in a host that we did not write: Debian's Ardour 7, without its GUI.
#
#   check.sh PLUGIN.so COMPARE-TOOL CALLLOG.so LV2-FOLDER FIXED-RAND.so
#
# LV2-FOLDER holds the LV2 bundle brakvane.lv2 (for LV2_PATH); FIXED-RAND.so is preloaded into
# Ardour for the scramble's sessions (see 4). The plug-in's identity comes from the environment
# (common.sh).
#
# 1. renders: a session with the plug-in on a stereo track, a factory program and parameters set
#    through Ardour's own preset and control calls, our test signal in place of the recorded take,
#    exported as float WAV; the export must equal our own host's rendering sample for sample,
#    the two lined up where their sound starts (Ardour's export now and then starts a few frames
#    off on a loaded machine: the settings here sound the same wherever the signal falls);
# 2. save and reopen: the user turns kFreq and kSens after choosing a program, the session is
#    saved and reopened (the export loads it anew); the export must still have what the user set;
# 3. calling order: the same through brakvane-calllog.so, which writes down every call Ardour
#    makes, once as the plug-in is and once as if it reported the parameters that share a member
#    (kFreq/kFreqAlt) or that one parameter writes (kSens: kAttack, kRelease);
# 4. the LV2 plug-in beside the VST 2 one: the same session made with each insert, the transport
#    rolling from bar 1 at two tempos, both in one session and one export (one in each channel);
#    the scramble's channels must be the same bit for bit, the synchronised LFO's within a
#    float's rounding of the bar position;
# 5. an LV2 session saved with a preset and changed controls and reopened: the export must equal
#    our own host's rendering of the VST 2 plug-in with the program and the same changes;
# 6. what Ardour does when a control's side effect leaves the LV2 ports behind (kSens setting
#    kAttack and kRelease, kSync setting kLfoRate): saved, reopened and compared.
# Exit 0 when 1, 2, 4 and 5 hold; what 3 and 6 show is printed.
set -euo pipefail

source "$(dirname "$0")/common.sh"
arguments plugin:PLUGIN.so compare:COMPARE-TOOL calllog:CALLLOG.so lv2_folder:LV2-FOLDER \
    fixed_rand:FIXED-RAND.so -- "$@"
need_bundle "$lv2_folder"
need_programs ardour7-lua ardour7-export
session_script=$here/session.lua

readonly skip=8192             # the export's start: 256 silent frames, then a fade of ~4350
readonly seconds=2             # length of the recorded take

work=$(mktemp -d /tmp/brakvane-ardour.XXXXXX)
if [ -z "${BRAKVANE_KEEP:-}" ]; then trap 'rm -rf "$work"' EXIT; else echo "work folder: $work"; fi

fresh_home "$work"
install_plugin "$plugin" "$work/vst"
export BRAKVANE_CALLLOG_PLUGIN=$work/vst/$(basename "$plugin")
export BRAKVANE_CALLLOG_FILE=$work/calls.log
install_plugin "$calllog" "$work/calllog"

# How session.lua inserts the plug-in (LXVST: the one of LXVST_PATH, LV2: of LV2_PATH, or PAIR:
# both, on two tracks, one in each channel of the export), the tempo of the sessions it creates
# (empty: Ardour's own, 120), and what Ardour's programs get preloaded (empty: nothing).
insert=LXVST
tempo=
preload=
lua() {  # mode, session folder, settings, parameters to show
    local log=$2.$1.log id=$unique_id
    [ "$insert" = LV2 ] && id=$lv2_uri
    if ! LD_PRELOAD=$preload BRAKVANE_MODE=$1 BRAKVANE_SESSION=$2 BRAKVANE_SETTINGS=$3 BRAKVANE_SHOW=$4 \
        BRAKVANE_TYPE=$insert BRAKVANE_PLUGIN=$id BRAKVANE_LV2_PLUGIN=$lv2_uri \
        BRAKVANE_TEMPO=$tempo BRAKVANE_SECONDS=$seconds \
        timeout 120 ardour7-lua "$session_script" </dev/null >"$log" 2>&1 ||
        ! grep -q '^brakvane: done' "$log"; then
        cat "$log"
        echo "ardour7-lua failed: $1 $2" >&2
        exit 1
    fi
    sed -n 's/^brakvane: /  /p' "$log" | grep -v '^  done$'
}

take() {  # session folder, 1 (left) or 2 (right)[, track]: the file of the take, as session.lua named it
    local name
    name=$(sed -n 's/^brakvane: take .* of '"${3:-In}"', .*, files \([^ ]*\) \([^ ]*\)$/\'"$2"'/p' \
        "$1.create.log")
    local file=$1/interchange/$(basename "$1")/audiofiles/$name
    [ -n "$name" ] && [ -f "$file" ] || { echo "no take file $2 for $1" >&2; exit 1; }
    echo "$file"
}

# Creates a session with the settings, replaces its take with our signal and exports it. With
# both inserts (PAIR) the LV2 track's take gets the left channel's signal in both of its files:
# the export's left channel is the VST 2 insert's left output, its right channel the LV2
# insert's right output, and both inserts hear the same left input (the envelope follower's).
record_and_export() {  # session folder, settings[, parameters to show]
    local session=$1
    lua create "$session" "$2" "${3:-0 2 3 11 12}"
    "$compare" input "$(take "$session" 1)" "$(take "$session" 2)" | sed 's/^/  /'
    if [ "$insert" = PAIR ]; then
        "$compare" input-left "$(take "$session" 1 Lv2)" "$(take "$session" 2 Lv2)" >/dev/null
    fi
    export_session "$session"
}

export_session() {  # session folder
    local session=$1
    LD_PRELOAD=$preload timeout 120 ardour7-export -b float -o "$session.wav" "$session" \
        "$(basename "$session")" </dev/null >"$session.export.log" 2>&1 ||
        { cat "$session.export.log"; echo "ardour7-export failed on $session" >&2; exit 1; }
    [ -s "$session.wav" ] || { echo "ardour7-export wrote nothing for $session" >&2; exit 1; }
    [ -z "$preload" ] || grep -q '^brakvane-fixed-rand: ' "$session.export.log" ||
        { echo "ardour7-export on $session did not load $preload" >&2; exit 1; }
}

compare_export() {  # session folder, settings of our rendering
    local session=$1
    shift
    "$compare" compare "$plugin" "$(take "$session" 1)" "$(take "$session" 2)" "$session.wav" \
        "$skip" 0 "$@"
}

# Ardour's two records of the plug-in's parameters in the saved session: its own control values
# (Controllable) and the plug-in's state (the lxvst node's parameters, read from the plug-in).
saved_values() {  # session folder, indices
    local file=$1/$(basename "$1").ardour
    local controls="" state=""
    for i in $2; do
        controls+=" $i=$(grep -o "value=\"[^\"]*\" parameter=\"$i\"" "$file" | cut -d'"' -f2)"
        state+=" $i=$(grep -o " param-$i=\"[^\"]*\"" "$file" | cut -d'"' -f2)"
    done
    echo "  saved control values (Ardour's own):$controls"
    echo "  saved plug-in state (read from it): $state"
}

# The values of LV2 ports that Ardour saved in the session.
saved_ports() {  # session folder, symbols
    local file=$1/$(basename "$1").ardour ports=""
    for symbol in $2; do
        ports+=" $symbol=$(grep -o "<Port symbol=\"$symbol\" value=\"[^\"]*\"" "$file" | cut -d'"' -f4)"
    done
    echo "  saved LV2 port values:$ports"
}

failed=0
run_sessions=$work/sessions
mkdir -p "$run_sessions"
export LXVST_PATH=$work/vst
export LV2_PATH=$lv2_folder

# 1. Program 8 ("Bloody": envelope-driven cutoff with attack and release 0, so no smoothing
# memory before the signal), a coarser crusher and a mix of wet and dry. Nothing here depends on
# the transport: no scramble, no LFO.
render_settings="p8 4=0.6 25=0.35"
echo "== 1. rendering in Ardour, compared with our host: $render_settings"
record_and_export "$run_sessions/render" "$render_settings"
if compare_export "$run_sessions/render" $render_settings | sed 's/^/  /'; [ "${PIPESTATUS[0]}" -eq 0 ]
then
    echo "  PASS: the export equals our rendering"
else
    echo "  FAIL: the export differs from our rendering"
    failed=1
fi

# 2. After the program the user turns kFreq down and kSens up; envelope modulation again, so
# that the cutoff and the attack and release times all shape the sound.
user_settings="p8 0=0.45 2=0.1 25=0.35"
echo "== 2. save and reopen after kFreq and kSens changed: $user_settings"
record_and_export "$run_sessions/reopen" "$user_settings"
saved_values "$run_sessions/reopen" "0 2 3 11 12"
lua reopen "$run_sessions/reopen" "" "0 2 3 11 12"
if compare_export "$run_sessions/reopen" $user_settings | sed 's/^/  /'; [ "${PIPESTATUS[0]}" -eq 0 ]
then
    echo "  PASS: the reopened session (the export) has the cutoff and times the user set"
else
    # What the plug-in had when it was inserted: the values Ardour's own controls keep for the
    # parameters it was never told about.
    stale="p8 0=0.45 2=0.1 3=0.48 11=0.055 12=0.11 25=0.35"
    echo "  FAIL: the reopened session lost what the user set; against $stale:"
    compare_export "$run_sessions/reopen" $stale | sed 's/^/  /' || true
    failed=1
fi

# 3. How Ardour calls the plug-in: the scan, a new session, a reopen that then selects program
# 0, and the export, through the call log.
export LXVST_PATH=$work/calllog
calls() {  # title, log: the call log without its process ids
    echo "  -- $1"
    sed -e 's/^[0-9]* //' -e 's/^/     /' "$2"
}
for variant in plain echo; do
    log=$work/calls.$variant.log
    : >"$log"
    export BRAKVANE_CALLLOG_FILE=$log
    if [ "$variant" = echo ]; then
        export BRAKVANE_CALLLOG_ECHO="0:3 3:0 2:11,12"
        echo "== 3b. as if the plug-in reported its linked parameters (audioMasterAutomate)"
    else
        unset BRAKVANE_CALLLOG_ECHO
        echo "== 3a. Ardour's calls, as the plug-in is"
    fi
    session=$run_sessions/calls-$variant
    LD_LIBRARY_PATH=$ardour_libs "$scanner" -q -f "$work/calllog/$(basename "$calllog")"
    calls "the scanner" "$log"
    : >"$log"
    record_and_export "$session" "p8 0=0.45 2=0.1"
    calls "a new session, program 8, kFreq, kSens, recording; then the export" "$log"
    saved_values "$session" "0 1 2 3 6 11 12"
    : >"$log"
    lua reopen "$session" "p0" "0 1 3 6 11 12"
    calls "reopened, then program 0 selected" "$log"
    if grep -q 'setParameter 3 0.479999989' "$log"; then
        echo "  observed: reopening sets kFreqAlt (3) to 0.48, its value from before kFreq changed"
    else
        echo "  observed: reopening sets kFreqAlt (3) to no value from before kFreq changed"
    fi
    # Program 0 ("Scr1") stores kQ 0.285 and kFilterType 0.5.
    after=$(grep '^brakvane: after p0:' "$session.reopen.log")
    q=$(sed -n 's/.* 1=\([^ ]*\).*/\1/p' <<<"$after")
    type=$(sed -n 's/.* 6=\([^ ]*\).*/\1/p' <<<"$after")
    if [ "$q" != 0.284999996 ] || [ "$type" != 0.5 ]; then
        echo "  observed: program 0 now has kQ $q and kFilterType $type, not its own 0.285 and" \
            "0.5: the reopen restored program 8's values while program 0 was current"
    fi
done

# The LV2 plug-in, in Ardour, beside the VST 2 plug-in as it is.
export LXVST_PATH=$work/vst
unset BRAKVANE_CALLLOG_ECHO

# 4. The LV2 insert beside the VST 2 insert in one session, on two tracks fed the same signal,
# the transport rolling from bar 1 at two tempos; the export holds the VST 2 insert's left output
# in its left channel and the LV2 insert's right output in its right one. Both run in the same
# engine from the same moment, so what Ardour does before an export starts, for as long as that
# takes on the machine (it runs the plug-ins with the transport standing at the export's start,
# where the scramble's own bar counter runs on), is the same for both. The scramble (program 4,
# manual cutoff, the dry signal scrambled, here in 32nds) cuts the bar by the tempo and the
# position; both channels must be the same bit for bit, and differ between the two tempos. It
# draws each slice from the C library's generator, which both inserts share: Ardour's programs
# get a rand() that answers the same number at every draw (FIXED-RAND.so), so each insert plays
# the same slices whoever drew first. The synchronised LFO (program 10 with Sync on) takes its
# phase from the position in the bar, which Ardour tells an LV2 plug-in as a 32-bit float
# (time:barBeat) and a VST 2 plug-in as a 64-bit ppqPos: the effect reads it as a float, which in
# some blocks is one step of a float apart. Its channels may differ by that alone (the samples by
# no more than 1e-6), which still tells a transport that did not arrive.
scramble="p4 beat=0.84"
synced="p10 sync=1"
show="freq beat sync lfo_rate"
echo "== 4. the LV2 insert beside the VST 2 insert, rolling from bar 1 at two tempos"
preload=$fixed_rand
insert=PAIR
for tempo in 120 97.5; do
    for settings_name in scramble synced; do
        settings=${!settings_name}
        session=$run_sessions/$settings_name-$tempo
        record_and_export "$session" "$settings" "$show"
        tolerance=0
        [ "$settings_name" = synced ] && tolerance=1e-6
        echo "  $tempo BPM, $settings ($settings_name), VST 2 (left) and LV2 (right):"
        if "$compare" channels "$session.wav" "$skip" "$tolerance" | sed 's/^/    /'
           [ "${PIPESTATUS[0]}" -eq 0 ]; then
            echo "    PASS: the LV2 insert sounds as the VST 2 insert"
        else
            echo "    FAIL: the LV2 insert differs from the VST 2 insert"
            failed=1
        fi
    done
done
preload=
insert=LXVST tempo=
for settings_name in scramble synced; do
    status=0
    "$compare" same "$run_sessions/$settings_name-120.wav" "$run_sessions/$settings_name-97.5.wav" \
        "$skip" >/dev/null || status=$?
    if [ "$status" -ne 1 ]; then
        echo "  FAIL: the $settings_name settings do not sound different at the two tempos"
        failed=1
    fi
done

# 5. An LV2 session with program 8 as its preset and then the cutoff, Q and mix changed; the
# export reopens it. None of these controls sets another, so the ports hold what the effect holds.
lv2_settings="p8 freq=0.45 q=0.6 mix=0.35"
lv2_show="freq q sens attack release mix"
echo "== 5. an LV2 session saved and reopened after a preset and changed controls: $lv2_settings"
insert=LV2
record_and_export "$run_sessions/lv2-reopen" "$lv2_settings" "$lv2_show"
saved_ports "$run_sessions/lv2-reopen" "$lv2_show"
if compare_export "$run_sessions/lv2-reopen" $lv2_settings | sed 's/^/  /'; [ "${PIPESTATUS[0]}" -eq 0 ]
then
    echo "  PASS: the reopened LV2 session (the export) sounds as the preset and changes did"
else
    echo "  FAIL: the reopened LV2 session lost the preset or the changes"
    failed=1
fi

# 6. A control whose side effect sets others: an LV2 host keeps its ports as the user left them,
# since a plug-in may not write its input ports, and restores them all on reopen.
echo "== 6. observed: controls that set others, in a reopened LV2 session"
sens_settings="p8 sens=0.1"  # kSens sets kAttack to 0.1 and kRelease to 0.2
record_and_export "$run_sessions/lv2-sens" "$sens_settings" "sens attack release"
saved_ports "$run_sessions/lv2-sens" "sens attack release"
if compare_export "$run_sessions/lv2-sens" $sens_settings | sed 's/^/  /'; [ "${PIPESTATUS[0]}" -eq 0 ]
then
    echo "  observed: after $sens_settings the reopened LV2 session sounds as the user heard it"
else
    echo "  observed: after $sens_settings the reopened LV2 session does not sound as the user" \
        "heard it: the saved ports above reach the effect in port order, Sens first"
fi
sync_settings="p10 lfo_rate=0.7 sync=1"  # kSync sets kLfoRate to 0.125
for insert in LXVST LV2; do
    record_and_export "$run_sessions/sync-$insert" "$sync_settings" "sync lfo_multiple lfo_rate"
done
saved_ports "$run_sessions/sync-LV2" "sync lfo_multiple lfo_rate"
if "$compare" same "$run_sessions/sync-LXVST.wav" "$run_sessions/sync-LV2.wav" "$skip" 1e-6 |
    sed 's/^/  /'; [ "${PIPESTATUS[0]}" -eq 0 ]; then
    echo "  observed: after $sync_settings the reopened LV2 session sounds as the VST 2 one"
else
    echo "  observed: after $sync_settings the reopened LV2 session does not sound as the VST 2" \
        "one, which Ardour restores from the values the plug-in reports; the LV2 one from the" \
        "saved ports above, in port order, Sync first"
fi
insert=LXVST

exit $failed
