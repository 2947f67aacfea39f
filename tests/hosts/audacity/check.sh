#!/usr/bin/env bash
# Debian's Audacity 3.2 with the plug-in, driven as a user's script drives it: through its
# scripting pipe (the module mod-script-pipe), under a virtual display of the check's own.
#
#   check.sh RENDER PLUGIN.so COMPARE LV2-FOLDER KEPT-SEED.so
#
# RENDER is brakvane-render, PLUGIN.so the VST 2 plug-in, COMPARE brakvane-ardour-compare (its
# "same" compares two stereo files), LV2-FOLDER holds brakvane.lv2. KEPT-SEED.so is preloaded into
# Audacity (KeptSeed.c): the scramble draws its slices with the C library's rand(), and Audacity
# seeds it and draws from it too. With it the VST 2 plug-in, whose rand() Audacity binds to the C
# library's own, draws the unseeded sequence, as in our renderer without a preload, from where
# Audacity starts: each program that draws starts an Audacity of its own. The LV2 plug-in's rand()
# is the preloaded one, answering the same at every draw, and the renderer gets it too.
#
# Each format runs in an Audacity of its own with only that format installed where Audacity looks
# (~/.vst, ~/.lv2), since Audacity gives both the one scripting command "Filter:" (it names a
# command after the plug-in's name) and answers it with the first it lists.
# 1. Audacity lists the plug-in under the name we report, "filter";
# 2. each program in the table below, applied through the pipe to a stereo float track and
#    exported as float, equals our renderer's playing of that program without a transport
#    (--no-transport) sample for sample. Audacity's VST 2 host answers the plug-in's time query
#    with 120 beats per minute and a position that stays at 0 (kVstTempoValid, no
#    kVstPpqPosValid), so the plug-in's bar runs freely from the selection's start, as it does
#    without a transport; the LV2 plug-in gets no position in Audacity at all.
#    The LV2 plug-in gets a position that holds the frame and the speed only (time:frame,
#    time:speed), from which it counts bars of 4/4 at 120 beats per minute from the selection's
#    start: it plays as our renderer with its transport from bar 1.
# Exit 0 when every check holds; each is printed.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 RENDER PLUGIN.so COMPARE LV2-FOLDER KEPT-SEED.so" >&2; exit 2; }
render=$(realpath "$1") plugin=$(realpath "$2") compare=$(realpath "$3") lv2_folder=$(realpath "$4")
kept_seed=$(realpath "$5")
here=$(cd "$(dirname "$0")" && pwd)
for tool in audacity Xvfb openbox xdotool xwininfo xdpyinfo import sox unshare; do
    command -v "$tool" >/dev/null ||
        { echo "$tool not found: run scripts/hosts-check.sh" >&2; exit 1; }
done
readonly pipe_module=/usr/lib/audacity/modules/mod-script-pipe.so
[ -f "$pipe_module" ] || { echo "no $pipe_module: Debian's audacity is missing" >&2; exit 1; }

# Not under /tmp, which Audacity sees as a tmpfs of its own (start_audacity).
work=$(mktemp -d /var/tmp/brakvane-audacity.XXXXXX)
pids=()
host_pid=""
source "$here/../../support/x-session.sh"

# The programs applied: "format program renderer's-transport start". "Defaults" is what the
# plug-in starts with (program 0, Scr1, which scrambles); the renderer plays "none" with
# --no-transport, "bar1" with its transport; "fresh": a VST 2 program that draws slices is applied
# in an Audacity of its own, "-" in the one running.
readonly programs="vst Defaults none fresh
vst Morvo none -
vst Sweep none -
vst Scr1 none fresh
lv2 Scr1 bar1 fresh
lv2 Morvo bar1 -
lv2 Sweep bar1 -"

# --- Audacity ----------------------------------------------------------------------------------
# A fresh home with the one format installed. $registered: the line of Audacity's plug-in
# registry that names it.
fresh_audacity_home() {  # format
    export HOME=$work/$1-home
    unset LV2_PATH  # the plug-in goes where Audacity looks by itself
    mkdir -p "$HOME/.config/audacity" "$HOME/tmp" "$HOME/.lv2"
    if [ "$1" = vst ]; then
        mkdir -p "$HOME/.vst" && cp "$plugin" "$HOME/.vst/"
        registered="Path=$HOME/.vst/$(basename "$plugin");0"
    else
        cp -r "$lv2_folder/brakvane.lv2" "$HOME/.lv2/"
        registered="Path=urn:brakvane:filter"
    fi
}

# The configuration of a user who enabled the scripting module (state 1; 0 is off): the module
# with the path and date Audacity records for it, no welcome dialog, the project's temporary
# files in the home.
configure_audacity() {  # module state
    cat >"$HOME/.config/audacity/audacity.cfg" <<CFG
PrefsVersion=1.1.1r1
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Directories]
TempDir=$HOME/tmp
[Module]
mod-script-pipe=$1
[ModulePath]
mod-script-pipe=$pipe_module
[ModuleDateTime]
mod-script-pipe=$(date -r "$pipe_module" +%FT%T)
CFG
}

# The module makes its pipes under one name per user in /tmp: Audacity gets a /tmp of its own
# (a mount namespace), so that another Audacity of the same user cannot answer, and the check
# reaches the pipes through the process's root.
pipe_to() { echo "/proc/$host_pid/root/tmp/audacity_script_pipe.to.$(id -u)"; }
pipe_from() { echo "/proc/$host_pid/root/tmp/audacity_script_pipe.from.$(id -u)"; }
has_pipes() { [ -p "$(pipe_to)" ] && [ -p "$(pipe_from)" ]; }

launch_audacity() {  # log
    # An Audacity that the check ended left its project's files behind, which the next would
    # offer to recover.
    rm -rf "${HOME:?}/tmp" && mkdir "$HOME/tmp"
    # Audacity looks for LV2 bundles in ./lv2 too, and lilv_world_load_all crashes it at its start
    # on a folder there that is no bundle (a build folder has one): it starts in the work folder.
    cd "$work"
    setsid unshare --mount --propagation private \
        sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp &&
            exec env LD_PRELOAD="$0" ${BRAKVANE_WRAP:-} audacity' "$kept_seed" \
        </dev/null >"$1" 2>&1 &
    host_pid=$!
}

# Audacity's main window is up and no plug-in is being examined: Audacity examines a new
# plug-in in a child process of its own (the same program), which is done when it has gone.
main_window_up() { mapped "$(window_named Audacity)"; }
settled() { main_window_up && ! pgrep -P "$host_pid" >/dev/null; }
registered() { grep -qxF "$registered" "$HOME/.config/audacity/pluginregistry.cfg"; }

# Audacity registers a new plug-in at its start in that child process, which loads the modules
# that the configuration enables: with the scripting module on, the child's module makes the
# pipes anew under the same names, and the main process's module waits on pipes that nobody can
# reach any more. So Audacity first starts once with the module off, to register the plug-in.
register_plugin() {  # log
    configure_audacity 0
    launch_audacity "$1"
    wait_for 120 registered || { tail -n 20 "$1"; die "Audacity did not register the plug-in"; }
    wait_for 60 settled || die "Audacity did not settle after registering the plug-in"
    stop_audacity
    echo "  Audacity registered the plug-in"
}

# Commands that reach the pipe before Audacity's main window is up are lost: the pipe takes them
# and answers nothing. The check asks once the window is up and nothing is examined.
start_audacity() {  # log
    configure_audacity 1
    launch_audacity "$1"
    wait_for 120 has_pipes || { tail -n 20 "$1"; die "Audacity made no scripting pipe"; }
    wait_for 120 settled || { tail -n 20 "$1"; die "Audacity's main window did not come up"; }
    echo "  Audacity is up (pid $host_pid), its scripting pipe open"
}

stop_audacity() {
    end_started "$host_pid"
    wait "$host_pid" 2>/dev/null || true
    host_pid=""
}

# What Audacity's scripting calls the program: "Defaults" is what the plug-in starts with.
use_preset() {
    if [ "$1" = Defaults ]; then echo "Factory Defaults"; else echo "Factory Preset:$1"; fi
}

# WAV export as 32-bit float (libsndfile's subtype 6), asked before each export: Audacity 3.2.4
# takes it only once it has exported.
readonly float_wav='SetPreference: Name="/FileFormats/ExportFormat_SF1_Type/WAV_10000" Value=6'

# Sends each command through the pipe and prints Audacity's answers; fails when one does not
# finish with OK. An answer ends with "BatchCommand finished: ..." and an empty line.
ask() {  # command...
    local command line status=0 finished
    exec 3>"$(pipe_to)" 4<"$(pipe_from)"
    for command in "$@"; do
        printf '%s\n' "$command" >&3
        finished=""
        while IFS= read -r -t 120 -u 4 line; do
            if [[ $line == "BatchCommand finished: "* ]]; then
                finished=$line
                read -r -t 10 -u 4 line || true
                break
            fi
            printf '%s\n' "$line"
        done
        # No answer within the time: Audacity is gone or stuck, and the commands after it would
        # wait as long each.
        if [ -z "$finished" ]; then
            echo "no answer to: $command"
            status=1
            break
        fi
        [ "$finished" = "BatchCommand finished: OK" ] || status=1
    done
    exec 3>&- 4<&-
    return $status
}

# --- the checks --------------------------------------------------------------------------------
start_display
sox -q -n -r 44100 -c 2 -e float -b 32 "$work/in.wav" synth 4 pinknoise vol 0.7

# Plays a program through our renderer as the row says.
render_program() {  # format program transport output
    local options=(-q --plugin "$plugin" --program "${2/Defaults/0}" --bits float) preload=""
    [ "$3" = none ] && options+=(--no-transport)
    [ "$1" = lv2 ] && preload=$kept_seed
    LD_PRELOAD=$preload "$render" "${options[@]}" "$work/in.wav" "$4"
}

check_format() {  # format
    local format=$1 commands name transport start result out
    echo "== $format: Debian's Audacity $(dpkg-query -W -f '${Version}' audacity)"
    fresh_audacity_home "$format"
    register_plugin "$work/$format-register.log"
    while read -r row_format name transport start; do
        [ "$row_format" = "$format" ] || continue
        if [ "$start" = fresh ] || [ -z "$host_pid" ]; then
            stop_audacity
            start_audacity "$work/$format-$name-audacity.log"
            commands=$(ask 'GetInfo: Type=Commands Format=Brief') || die "GetInfo failed"
            if grep -q '"Filter", "filter"\|^Filter\b' <<<"$commands" ||
                ask 'Help: Command=Filter' | grep -q '"name":"filter"'; then
                echo "  PASS: Audacity lists the plug-in as \"filter\" (its command Filter:)"
            else
                fail "Audacity lists no plug-in named filter"
            fi
        fi
        out=$work/$format-$name
        ask "Import2: Filename=$work/in.wav" 'SelectAll:' \
            "Filter: Use_Preset=\"$(use_preset "$name")\"" "$float_wav" \
            "Export2: Filename=$out.audacity.wav NumChannels=2" 'RemoveTracks:' >"$out.ask.log" ||
            { cat "$out.ask.log"; die "Audacity did not apply $name"; }
        render_program "$format" "$name" "$transport" "$out.render.wav"
        if result=$("$compare" same "$out.render.wav" "$out.audacity.wav" 0 2>&1) &&
            grep -q "(from 0; \([0-9]*\) and \1)" <<<"$result"; then
            echo "  PASS: $name applied: every sample as the renderer's"
        else
            fail "$name applied: $result"
        fi
    done <<<"$programs"
    stop_audacity
}

for format in ${BRAKVANE_FORMATS:-vst lv2}; do
    check_format "$format"
done
exit $failed
