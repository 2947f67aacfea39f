#!/usr/bin/env bash
# The plug-in in a host that we did not write: Debian's Ardour 7, without its GUI.
#
#   check.sh PLUGIN.so COMPARE-TOOL CALLLOG.so LV2-FOLDER FIXED-RAND.so VST3-BUNDLE RENDER-TOOL
#
# LV2-FOLDER holds the LV2 bundle brakvane.lv2 (for LV2_PATH); FIXED-RAND.so is preloaded into
# Ardour for the scramble's sessions (see 4); VST3-BUNDLE is brakvane.vst3; RENDER-TOOL
# (brakvane-render) writes the VST 3 plug-in's programs as preset files. The plug-in's identity
# comes from the environment (common.sh).
#
# 0. the VST 3 bundle, installed where Ardour looks for VST 3 plug-ins (~/.vst3), must be taken
#    by Ardour's VST 3 scanner into its cache; a factory program of the VST 3 plug-in chosen
#    through Ardour's preset list hangs Ardour 7.3 (a known failure of Ardour's: the check passes
#    with the backtrace of the hang, and fails once an Ardour loads the program), so the VST 3
#    sessions below take their programs from preset files of the programs' states;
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
#    kAttack and kRelease, kSync setting kLfoRate): saved, reopened and compared;
# 7. the VST 3 plug-in beside the VST 2 one, as 4: both channels the same bit for bit, the
#    synchronised LFO's too (a VST 3 plug-in gets the position as a double, as a VST 2 one does).
#    Ardour 7.3 tells a VST 3 plug-in the bar's start a bar late (a known failure of Ardour's,
#    see there); exported again with the bar's start corrected by the debugger, both channels
#    must be the same bit for bit;
# 8. a VST 3 session saved with a program and changed controls, Sync, Sens and LFO Rate among
#    them, and reopened: the export must equal our own host's rendering of the VST 2 plug-in
#    with the same settings, and the reopened session must hold the values the VST 2 plug-in
#    holds; what Ardour saved, and what the plug-in receives as the session opens and in which
#    order (read by a debugger), is printed.
# Exit 0 when 0, 1, 2, 4, 5, 7 and 8 hold; what 3 and 6 show is printed. One of Ardour's programs
# that has not ended in its time (120 s, 300 s under the debugger) fails the check with its main
# thread's backtrace.
set -euo pipefail

source "$(dirname "$0")/common.sh"
arguments plugin:PLUGIN.so compare:COMPARE-TOOL calllog:CALLLOG.so lv2_folder:LV2-FOLDER \
    fixed_rand:FIXED-RAND.so vst3_bundle:VST3-BUNDLE render:RENDER-TOOL -- "$@"
need_bundle "$lv2_folder"
[ -d "$vst3_bundle/Contents" ] || { echo "$vst3_bundle is no VST 3 bundle" >&2; exit 2; }
need_programs ardour7-lua ardour7-export gdb
session_script=$here/session.lua

readonly skip=8192             # the export's start: 256 silent frames, then a fade of ~4350
readonly seconds=2             # length of the recorded take

work=$(mktemp -d /tmp/brakvane-ardour.XXXXXX)
if [ -z "${BRAKVANE_KEEP:-}" ]; then trap 'rm -rf "$work"' EXIT; else echo "work folder: $work"; fi

fresh_home "$work"
echo "== 0. the VST 3 bundle where Ardour looks for it, through Ardour's VST 3 scanner"
install_vst3 "$vst3_bundle"
install_plugin "$plugin" "$work/vst"
export BRAKVANE_CALLLOG_PLUGIN=$work/vst/$(basename "$plugin")
export BRAKVANE_CALLLOG_FILE=$work/calls.log
install_plugin "$calllog" "$work/calllog"

# The stack of a program's thread, read by the debugger (a process by its id, or a core file
# with the program it came from): a frame a line, without arguments.
stack() {  # gdb's arguments...
    timeout 60 gdb -q -batch -iex 'set debuginfod enabled off' "$@" -ex 'bt 16' 2>/dev/null |
        grep -E '^#[0-9]+ ' | sed -E 's/ \(.*\) at / at /' | cut -c1-150 || true
}

# Runs one of Ardour's programs for at most the seconds given, its output in the log. One that
# has not ended by then waits for something that does not come (Ardour 7.3 has deadlocks of its
# own): the log gets its main thread's backtrace, from the debugger, before it is ended. One that
# a signal ends leaves its core in a folder of its own: the log gets the backtrace of the thread
# that took the signal.
bounded() {  # seconds, log, command...
    local limit=$1 log=$2 pid status=0 cores
    shift 2
    cores=$(mktemp -d "$work/cores.XXXXXX")
    (cd "$cores" && ulimit -c unlimited && exec "$@") </dev/null >"$log" 2>&1 &
    pid=$!
    local deadline=$((SECONDS + limit))
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    if kill -0 "$pid" 2>/dev/null; then
        {
            echo "$(cat "/proc/$pid/comm" 2>/dev/null) has not ended in $limit s; its main thread:"
            stack -p "$pid"
        } >>"$log"
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        rm -rf "$cores"
        return 124
    fi
    wait "$pid" || status=$?
    local core
    core=$(ls "$cores"/core* 2>/dev/null | head -n 1)
    if [ "$status" -gt 128 ] && [ -n "$core" ]; then
        {
            echo "ended by signal $((status - 128)); the thread that took it:"
            stack -c "$core" "$(gdb -q -batch -iex 'set debuginfod enabled off' -c "$core" \
                2>/dev/null | sed -n "s/^Core was generated by \`\([^ ']*\).*/\1/p")"
        } >>"$log"
    fi
    rm -rf "$cores"
    return "$status"
}

# How session.lua inserts the plug-in (LXVST: the one of LXVST_PATH, LV2: of LV2_PATH, VST3: of
# ~/.vst3, or LXVST+LV2 and LXVST+VST3: the VST 2 insert and the other, on two tracks, one in each
# channel of the export), the tempo of the sessions it creates (empty: Ardour's own, 120), where
# their take and range start (empty: at 0) and what Ardour's programs get preloaded (empty:
# nothing).
insert=LXVST
tempo=
start=
preload=
lua() {  # mode, session folder, settings, parameters to show
    local log=$2.$1.log
    if ! bounded 120 "$log" env LD_PRELOAD="$preload" BRAKVANE_MODE="$1" BRAKVANE_SESSION="$2" \
        BRAKVANE_SETTINGS="$3" BRAKVANE_SHOW="$4" BRAKVANE_TYPE="$insert" \
        BRAKVANE_ID_LXVST="$unique_id" BRAKVANE_ID_LV2="$lv2_uri" BRAKVANE_ID_VST3="$vst3_uid" \
        BRAKVANE_TEMPO="$tempo" BRAKVANE_START="$start" BRAKVANE_SECONDS="$seconds" \
        ardour7-lua "$session_script" || ! grep -q '^brakvane: done' "$log"; then
        cat "$log"
        echo "ardour7-lua failed: $1 $2 ($(grep '^brakvane: ' "$log" | tail -n 1))" >&2
        exit 1
    fi
    sed -n 's/^brakvane: /  /p' "$log" | grep -v -e '^  done$' -e '^  loading preset '
}

# The track of the second of two inserts (session.lua names it after its format).
second_track() { case $insert in *+LV2) echo Lv2 ;; *+VST3) echo Vst3 ;; esac; }

take() {  # session folder, 1 (left) or 2 (right)[, track]: the file of the take, as session.lua named it
    local name
    name=$(sed -n 's/^brakvane: take .* of '"${3:-In}"', .*, files \([^ ]*\) \([^ ]*\)$/\'"$2"'/p' \
        "$1.create.log")
    local file=$1/interchange/$(basename "$1")/audiofiles/$name
    [ -n "$name" ] && [ -f "$file" ] || { echo "no take file $2 for $1" >&2; exit 1; }
    echo "$file"
}

# Creates a session with the settings, replaces its take with our signal and exports it (under
# the debugger with the commands of the file given, see export_session). With two inserts the
# second one's track gets the left channel's signal in both of its files: the export's left
# channel is the VST 2 insert's left output, its right channel the other insert's right output,
# and both inserts hear the same left input (the envelope follower's).
record_and_export() {  # session folder, settings[, parameters to show[, debugger commands]]
    local session=$1
    lua create "$session" "$2" "${3:-0 2 3 11 12}"
    "$compare" input "$(take "$session" 1)" "$(take "$session" 2)" | sed 's/^/  /'
    if [ -n "$(second_track)" ]; then
        "$compare" input-left "$(take "$session" 1 "$(second_track)")" \
            "$(take "$session" 2 "$(second_track)")" >/dev/null
    fi
    export_session "$session" "${4:-}"
}

# The export, as OUTPUT.wav with its log OUTPUT.export.log (OUTPUT: the session folder unless
# given); with a file of debugger commands, Ardour's exporter runs under gdb, which reads them
# (see vst3_watch), and the log holds what they print.
export_session() {  # session folder[, debugger commands[, output]]
    local session=$1 command=(ardour7-export) limit=120 output=${3:-$1}
    if [ -n "${2:-}" ]; then
        command=(gdb -q -batch -iex 'set debuginfod enabled off' -x "$2" --args
            "$ardour_libs/utils/ardour7-export")
        limit=300
    fi
    if ! (ardour_env && bounded "$limit" "$output.export.log" env LD_PRELOAD="$preload" \
        "${command[@]}" -b float -o "$output.wav" "$session" "$(basename "$session")"); then
        cat "$output.export.log"
        echo "ardour7-export failed on $session" >&2
        exit 1
    fi
    [ -s "$output.wav" ] || { echo "ardour7-export wrote nothing for $session" >&2; exit 1; }
    [ -z "$preload" ] || grep -q '^brakvane-fixed-rand: ' "$output.export.log" ||
        { echo "ardour7-export on $session did not load $preload" >&2; exit 1; }
}

# Debugger commands that print, as the VST 3 module loads, what it is handed: with "context",
# the process context of every call (its state flags, the position and the bar's start in
# quarter notes); with "corrected" the same, and the bar's start, where the context has one,
# moved a bar (4/4) earlier before the plug-in reads it: where Ardour 7.3 puts it late (7); with
# "restore", the state, the program and the parameters that the processor
# and the controller receive, in their order, the processor's as its core applies them. A line
# each, "brakvane-vst3: ...". They name the plug-in's own functions, so they need its debugging
# information (the build's RelWithDebInfo).
vst3_watch() {  # file, what: context or restore
    # Each a location, the line to print and the condition for printing it (empty: always).
    local where=() from_controller='$_any_caller_matches("vst3plugin::Controller::", 4)'
    case $2 in
        context)
            where=("*'vst3plugin::Processor::process(vst3::ProcessData&)'"
                '"brakvane-vst3: context %u %.17g %.17g\n", data.processContext->state, data.processContext->projectTimeMusic, data.processContext->barPositionMusic'
                '')
            ;;
        corrected)
            where=("*'vst3plugin::Processor::process(vst3::ProcessData&)'"
                '"brakvane-vst3: context %u %.17g, the bar made %.17g\n", data.processContext->state, data.processContext->projectTimeMusic, (data.processContext->state & 2048) ? (data.processContext->barPositionMusic -= 4) : data.processContext->barPositionMusic'
                '')
            ;;
        restore)
            where=("*'vst3plugin::Processor::setState(vst3::IBStream*)'"
                '"brakvane-vst3: processor setState: the state record\n"' ''
                "*'vst3plugin::Controller::setComponentState(vst3::IBStream*)'"
                '"brakvane-vst3: controller setComponentState: the state record\n"' ''
                "*'vst3plugin::Controller::setParamNormalized(unsigned int, double)'"
                '"brakvane-vst3: controller setParamNormalized %u %.9g\n", id, value' ''
                "*'adapter::Core::restore(unsigned int, state_record::State const&)'"
                '"brakvane-vst3: processor restores the state at frame %u\n", frame'
                "!$from_controller"
                "*'adapter::Core::program(unsigned int, int)'"
                '"brakvane-vst3: controller program %d\n", program' "$from_controller"
                "*'adapter::Core::program(unsigned int, int)'"
                '"brakvane-vst3: processor program %d at frame %u\n", program, frame'
                "!$from_controller"
                "*'adapter::Core::parameter(unsigned int, int, float)'"
                '"brakvane-vst3: processor parameter %d %.9g at frame %u\n", index, value, frame'
                '')
            ;;
    esac
    {
        echo 'set pagination off'
        echo 'handle SIGPIPE SIGUSR1 SIGUSR2 SIG32 SIG33 SIG34 SIG35 nostop noprint pass'
        echo 'catch load brakvane\.vst3/'
        echo 'commands'
        local i
        for ((i = 0; i < ${#where[@]}; i += 3)); do
            echo "dprintf ${where[i]},${where[i + 1]}"
            [ -z "${where[i + 2]}" ] || echo "condition \$bpnum ${where[i + 2]}"
        done
        echo 'continue'
        echo 'end'
        echo 'run'
    } >"$1"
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
        controls+=" $i=$(grep -o "value=\"[^\"]*\" parameter=\"$i\"" "$file" | cut -d'"' -f2 || true)"
        state+=" $i=$(grep -o " param-$i=\"[^\"]*\"" "$file" | cut -d'"' -f2 || true)"
    done
    echo "  saved control values (Ardour's own):$controls"
    # A plug-in whose programs are chunks is saved as its chunk, without values of its own.
    if grep -q "<chunk" "$file"; then
        echo "  saved plug-in state: its chunk"
    else
        echo "  saved plug-in state (read from it): $state"
    fi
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

# 0. Ardour 7.3 loads a VST 3 factory program holding its process lock, and sets the program
# change on the controller; the controller answers, as the interface asks, that every
# parameter's value has changed (restartComponent), and Ardour takes the same lock again on the
# same thread: the session that chooses the program never comes back. The program files below
# reach the plug-in as its state (setState, setComponentState), which asks nothing of the host.
# The hang is seen in Ardour's main thread, whose lock can never come free: lock, restart,
# program change and preset load on one stack.
echo "  a factory program of the VST 3 plug-in (VST3-P) chosen through Ardour's preset list:"
factory_session=$run_sessions/vst3-factory-program
env BRAKVANE_MODE=create BRAKVANE_SESSION="$factory_session" BRAKVANE_SETTINGS=p8 BRAKVANE_SHOW= \
    BRAKVANE_TYPE=VST3 BRAKVANE_ID_VST3="$vst3_uid" BRAKVANE_SECONDS="$seconds" \
    ardour7-lua "$session_script" </dev/null >"$factory_session.create.log" 2>&1 &
factory_pid=$!
factory_stack="" factory_deadline=$((SECONDS + 120))
while kill -0 "$factory_pid" 2>/dev/null; do
    factory_stack=$(stack -p "$factory_pid")
    grep -q 'restartComponent' <<<"$factory_stack" && grep -q 'load_preset' <<<"$factory_stack" &&
        break
    if [ $SECONDS -ge $factory_deadline ]; then
        kill -KILL "$factory_pid" 2>/dev/null || true
        echo "  FAIL: ardour7-lua has not ended in 120 s, elsewhere; its main thread:"
        sed 's/^/    /' <<<"$factory_stack"
        exit 1
    fi
    factory_stack=""
    sleep 1
done
if [ -n "$factory_stack" ]; then
    kill -KILL "$factory_pid" 2>/dev/null || true
    wait "$factory_pid" 2>/dev/null || true
    echo "  known failure of Ardour 7.3: it hangs as it loads the program; its main thread:"
    sed 's/^/    /' <<<"$factory_stack"
else
    status=0
    wait "$factory_pid" || status=$?
    if [ "$status" -eq 0 ] && grep -q '^brakvane: done' "$factory_session.create.log"; then
        echo "  FAIL: Ardour $(dpkg-query -W -f '${Version}' ardour 2>/dev/null) loads a VST 3" \
            "factory program without the hang of 7.3: update docs/manual.md (notes for Ardour" \
            "users) and let the VST 3 sessions choose their programs from Ardour's preset list"
    else
        tail -n 20 "$factory_session.create.log"
        echo "  FAIL: ardour7-lua ended ($status) as it loaded a VST 3 factory program"
    fi
    failed=1
fi
install_vst3_programs "$render" "$vst3_bundle" 4 8 10
export BRAKVANE_VST3_PROGRAMS=files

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
# where the scramble's own bar counter runs on), is the same for both. The take and the range
# start 4096 frames into bar 1: the export runs one block that begins 768 frames before the
# range, and Ardour tells a VST 2 or LV2 plug-in a position before the session's start as 0, a
# VST 3 plug-in (7) as it is, below 0; inside the session all of them get the same. The scramble
# (program 4, manual cutoff, the dry signal scrambled, here in 32nds) cuts the bar by the tempo
# and the position; both channels must be the same bit for bit, and differ between the two
# tempos. It draws each slice from the C library's generator, which both inserts share: Ardour's
# programs get a rand() that answers the same number at every draw (FIXED-RAND.so), so each
# insert plays the same slices whoever drew first. The synchronised LFO (program 10 with Sync
# on) takes its phase from the position in the bar, which Ardour tells an LV2 plug-in as a 32-bit
# float (time:barBeat) and a VST 2 plug-in as a 64-bit ppqPos: the effect reads it as a float,
# which in some blocks is one step of a float apart. Its channels may differ by that alone (the
# samples by no more than 1e-6), which still tells a transport that did not arrive.
scramble="p4 beat=0.84"
synced="p10 sync=1"
show="freq beat sync lfo_rate"
# The second insert beside the VST 2 one in the sessions of every tempo and settings, each
# export's channels compared (judged by judge_pair, given the format, the session and the
# comparison's status); then the same settings must sound different at the two tempos.
pair_sessions() {  # format of the second insert: LV2 or VST3
    local format=$1 session tolerance status watch=""
    preload=$fixed_rand insert=LXVST+$1 start=4096
    if [ "$format" = VST3 ]; then
        watch=$work/context.gdb
        vst3_watch "$watch" context
        vst3_watch "$work/corrected.gdb" corrected
    fi
    for tempo in 120 97.5; do
        for settings_name in scramble synced; do
            settings=${!settings_name}
            session=$run_sessions/$format-$settings_name-$tempo
            record_and_export "$session" "$settings" "$show" "$watch"
            tolerance=0
            [ "$format" = LV2 ] && [ "$settings_name" = synced ] && tolerance=1e-6
            echo "  $tempo BPM, $settings ($settings_name), VST 2 (left) and $format (right):"
            status=0
            "$compare" channels "$session.wav" "$skip" "$tolerance" | sed 's/^/    /' ||
                status=${PIPESTATUS[0]}
            judge_pair "$format" "$session" "$status"
            if [ "$format" = VST3 ]; then judge_corrected "$session"; fi
        done
    done
    preload= insert=LXVST tempo= start=
    for settings_name in scramble synced; do
        status=0
        "$compare" same "$run_sessions/$format-$settings_name-120.wav" \
            "$run_sessions/$format-$settings_name-97.5.wav" "$skip" >/dev/null || status=$?
        if [ "$status" -ne 1 ]; then
            echo "  FAIL: the $settings_name settings do not sound different at the two tempos"
            failed=1
        fi
    done
}

judge_pair() {  # format, session, status of the comparison
    local late
    if [ "$3" -eq 0 ]; then
        echo "    PASS: the $1 insert sounds as the VST 2 insert"
    elif [ "$1" = VST3 ] && late=$(late_bars "$2"); then
        echo "    known failure of Ardour's (its time line to the VST 3 plug-in, read by the" \
            "debugger): $late"
    else
        echo "    FAIL: the $1 insert differs from the VST 2 insert"
        failed=1
    fi
}

# The session exported again with the bar's start where the interface puts it (vst3_watch's
# corrected): then both inserts' effects get the same time information in every block (the
# position, rounded alike to Ardour's ticks, the bar's start, the tempo), and the VST 3 insert
# must sound as the VST 2 one, bit for bit.
judge_corrected() {  # session folder
    local status=0
    export_session "$1" "$work/corrected.gdb" "$1.corrected"
    "$compare" channels "$1.corrected.wav" "$skip" 0 | sed 's/^/      /' || status=${PIPESTATUS[0]}
    if [ "$status" -eq 0 ]; then
        echo "    PASS: with the bar's start a bar earlier (set by the debugger) the VST 3 insert" \
            "sounds as the VST 2 insert, bit for bit"
    else
        echo "    FAIL: with the bar's start a bar earlier the VST 3 insert still differs"
        failed=1
    fi
}

# Whether Ardour told the VST 3 plug-in, while rolling, that the bar began after the position;
# says in how many of the rolling blocks, with the first of them.
late_bars() {  # session folder (its export run with vst3_watch's context)
    awk '$1 == "brakvane-vst3:" && $2 == "context" && int($3 / 2) % 2 == 1 {
            rolling++
            if ($5 > $4) { if (!late++) { q = $4; b = $5 } }
        }
        END {
            if (!late) exit 1
            printf "in %d of %d rolling blocks the bar began after the position (at quarter " \
                "%.4g it began at %g), so its position in the bar lay a bar below 0", late, rolling, q, b
        }' "$1.export.log"
}

echo "== 4. the LV2 insert beside the VST 2 insert, rolling from bar 1 at two tempos"
pair_sessions LV2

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
# since a plug-in may not write its input ports, and restores them all on reopen, with the state
# that holds what the effect really had.
echo "== 6. controls that set others, in a reopened LV2 session"
sens_settings="p8 sens=0.1"  # kSens sets kAttack to 0.1 and kRelease to 0.2
record_and_export "$run_sessions/lv2-sens" "$sens_settings" "sens attack release"
saved_ports "$run_sessions/lv2-sens" "sens attack release"
if compare_export "$run_sessions/lv2-sens" $sens_settings | sed 's/^/  /'; [ "${PIPESTATUS[0]}" -eq 0 ]
then
    echo "  PASS: after $sens_settings the reopened LV2 session sounds as the user heard it"
else
    echo "  FAIL: after $sens_settings the reopened LV2 session does not sound as the user" \
        "heard it: the saved ports above reached the effect over its state"
    failed=1
fi
sync_settings="p10 lfo_rate=0.7 sync=1"  # kSync sets kLfoRate to 0.125
for insert in LXVST LV2; do
    record_and_export "$run_sessions/sync-$insert" "$sync_settings" "sync lfo_multiple lfo_rate"
done
saved_ports "$run_sessions/sync-LV2" "sync lfo_multiple lfo_rate"
if "$compare" same "$run_sessions/sync-LXVST.wav" "$run_sessions/sync-LV2.wav" "$skip" 1e-6 |
    sed 's/^/  /'; [ "${PIPESTATUS[0]}" -eq 0 ]; then
    echo "  PASS: after $sync_settings the reopened LV2 session sounds as the VST 2 one"
else
    echo "  FAIL: after $sync_settings the reopened LV2 session does not sound as the VST 2" \
        "one: the saved ports above reached the effect over its state"
    failed=1
fi
insert=LXVST

# 7. The VST 3 insert beside the VST 2 insert, as in 4. A VST 3 plug-in gets the position as a
# double (projectTimeMusic, barPositionMusic), as a VST 2 plug-in does (ppqPos, barStartPos), so
# the synchronised LFO's channels must be the same bit for bit too. Ardour 7.3 tells a VST 3
# plug-in the bar's start counted from bar 1 at quarter 4, a bar after the bar's true start
# (later Ardour sources count from 0): the effect's position in the bar, the position less the
# bar's start, then lies a bar below 0, which moves the LFO's phase and keeps the scramble's bar
# from ever filling. The export runs under the debugger, which reads what Ardour hands the VST 3
# plug-in; where that shows the late bar and the channels differ, the row is a known failure of
# Ardour's, and the export made again with the bar's start corrected is judged (judge_corrected).
echo "== 7. the VST 3 insert beside the VST 2 insert, rolling from bar 1 at two tempos"
pair_sessions VST3

# 8. A VST 3 session with program 8 (envelope-driven cutoff) and then the cutoff, Q, Sens (which
# sets Attack and Release), LFO Rate, then Sync (which sets LFO Rate to 0.125) and the mix changed;
# the export reopens it. Ardour keeps a VST 3 plug-in's state record (its "chunk") in the session,
# beside its own record of the parameters (the Port elements, its plain values). The envelope
# drives the cutoff, so the LFO is not heard: the reopened session's LFO values are read from
# Ardour instead, and must be the VST 2 plug-in's after the same settings.
vst3_settings="p8 freq=0.45 q=0.6 sens=0.1 lfo_rate=0.7 sync=1 mix=0.35"
vst3_show="freq q sens attack release sync lfo_rate mix"
vst3_held="attack release sync lfo_rate"  # plain values that are the effect's own
echo "== 8. a VST 3 session saved and reopened after a program and changed controls: $vst3_settings"
insert=VST3
session=$run_sessions/vst3-reopen
vst3_watch "$work/restore.gdb" restore
record_and_export "$session" "$vst3_settings" "$vst3_show" "$work/restore.gdb"
file=$session/$(basename "$session").ardour
# The parameters' ids are their VST 2 indices: Freq 0, Q 1, Sens 2, Sync 7, Attack 11,
# Release 12, LFO Rate 17, Mix 25.
ports=""
for id in 0 1 2 7 11 12 17 25; do
    ports+=" $id=$(grep -o "<Port id=\"$id\" value=\"[^\"]*\"" "$file" | cut -d'"' -f4)"
done
echo "  saved by Ardour: preset $(grep -o 'last-preset-uri="[^"]*"' "$file" | cut -d'"' -f2)," \
    "its Port values (by id):$ports, and a state record of $(sed -n '/<chunk>/,/<\/chunk>/p' "$file" |
        tr -d ' \n' | sed 's/<[^>]*>//g' | base64 -d 2>/dev/null | wc -c) bytes"
lua reopen "$session" "" "$vst3_show"
if compare_export "$session" $vst3_settings | sed 's/^/  /'; [ "${PIPESTATUS[0]}" -eq 0 ]; then
    echo "  PASS: the reopened VST 3 session (the export) sounds as the program and changes did"
else
    echo "  FAIL: the reopened VST 3 session lost the program or the changes"
    failed=1
fi
reopened=$(sed -n 's/^brakvane: reopened: //p' "$session.reopen.log")
differing=""
while IFS== read -r key value; do
    held=$(tr ' ' '\n' <<<"$reopened" | sed -n "s/^$key=//p")
    near "$held" "$value" || differing+=" $key $held (the VST 2 plug-in $value)"
done < <("$compare" values "$plugin" "$vst3_held" $vst3_settings)
if [ -z "$differing" ]; then
    echo "  PASS: reopened, Ardour holds what the VST 2 plug-in holds after the settings:" \
        "$(tr ' ' '\n' <<<"$reopened" | grep -E "^($(tr ' ' '|' <<<"$vst3_held"))=" | tr '\n' ' ')"
else
    echo "  FAIL: reopened, Ardour holds$differing"
    failed=1
fi
echo "  observed: what the VST 3 plug-in received as the export opened the session, in order:"
awk '$1 == "brakvane-vst3:" { $1 = ""; sub(/^ /, "")
        if ($1 == "processor" && $2 == "parameter") {
            line = line (line == "" ? "processor parameters at frame " $7 ":" : "") " " $3 "=" $4
            next
        }
        if (line != "") { print line; line = "" }
        print
    }
    END { if (line != "") print line }' "$session.export.log" | uniq -c |
    sed -E 's/^ *1 /    /; s/^ *([0-9]+) (.*)/    \2 (\1 times)/'
insert=LXVST

exit $failed
