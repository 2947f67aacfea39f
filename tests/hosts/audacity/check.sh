#!/usr/bin/env bash
# Debian's Audacity 3.2 with the plug-in, driven as a user's script drives it: through its
# scripting pipe (the module mod-script-pipe), under a virtual display of the check's own.
#
#   check.sh RENDER PLUGIN.so COMPARE LV2-FOLDER FIXED-RAND.so
#
# RENDER is brakvane-render, PLUGIN.so the VST 2 plug-in, COMPARE brakvane-ardour-compare (its
# "same" compares two stereo files), LV2-FOLDER holds brakvane.lv2. FIXED-RAND.so is preloaded into
# Audacity and the renderer: the C library's rand() answers the same at every draw, so that the
# scramble's slices do not depend on the draws that Audacity itself makes before the plug-in's.
#
# Each format runs in an Audacity of its own with only that format installed where Audacity looks
# (~/.vst, ~/.lv2), since Audacity gives both the one scripting command "Filter:" (it names a
# command after the plug-in's name) and answers it with the first it lists.
# 1. Audacity lists the plug-in under the name we report, "filter";
# 2. each program in the table below, applied through the pipe to a stereo float track and
#    exported as float, equals our renderer's playing of that program sample for sample, as the
#    renderer plays it with its transport (120 beats per minute from bar 1): what Audacity's VST 2
#    host answers to the plug-in's time query, and what the LV2 plug-in takes when no position
#    comes (Audacity sends none). Without a transport the scramble's slices of Scr1 differ from
#    the second bar on.
# Exit 0 when every check holds; each is printed.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 RENDER PLUGIN.so COMPARE LV2-FOLDER FIXED-RAND.so" >&2; exit 2; }
render=$(realpath "$1") plugin=$(realpath "$2") compare=$(realpath "$3") lv2_folder=$(realpath "$4")
fixed_rand=$(realpath "$5")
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
audacity_pid=""
cleanup() {
    end_started "$audacity_pid" "${pids[@]}"
    if [ -z "${BRAKVANE_KEEP:-}" ]; then rm -rf "$work"; else echo "work folder: $work"; fi
}
trap cleanup EXIT
failed=0
fail() { echo "  FAIL: $*"; failed=1; }
die() {
    echo "$*" >&2
    shot "$work/failure.png"
    echo "screen at the failure: $work/failure.png" >&2
    exit 1
}
source "$here/../../support/x-session.sh"

# The programs applied: "format program" ("Defaults": what the plug-in starts with).
readonly programs="vst Defaults
vst Scr1
vst Morvo
vst Sweep
lv2 Scr1
lv2 Morvo
lv2 Sweep"

# --- Audacity ----------------------------------------------------------------------------------
# A fresh home with the one format installed and a configuration that a user who enabled the
# scripting module has: the module on (with the path and date Audacity records for it), no
# welcome dialog, the project's temporary files in the home.
fresh_audacity_home() {  # format
    export HOME=$work/$1-home
    unset LV2_PATH  # the plug-in goes where Audacity looks by itself
    mkdir -p "$HOME/.config/audacity" "$HOME/tmp" "$HOME/.lv2"
    if [ "$1" = vst ]; then
        mkdir -p "$HOME/.vst" && cp "$plugin" "$HOME/.vst/"
    else
        cp -r "$lv2_folder/brakvane.lv2" "$HOME/.lv2/"
    fi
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
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$pipe_module
[ModuleDateTime]
mod-script-pipe=$(date -r "$pipe_module" +%FT%T)
CFG
}

# The module makes its pipes under one name per user in /tmp: Audacity gets a /tmp of its own
# (a mount namespace), so that another Audacity of the same user cannot answer, and the check
# reaches the pipes through the process's root.
pipe_to() { echo "/proc/$audacity_pid/root/tmp/audacity_script_pipe.to.$(id -u)"; }
pipe_from() { echo "/proc/$audacity_pid/root/tmp/audacity_script_pipe.from.$(id -u)"; }
has_pipes() { [ -p "$(pipe_to)" ] && [ -p "$(pipe_from)" ]; }

start_audacity() {  # log
    # Audacity looks for LV2 bundles in ./lv2 too, and lilv_world_load_all crashes it at its start
    # on a folder there that is no bundle (a build folder has one): it starts in the work folder.
    cd "$work"
    setsid unshare --mount --propagation private \
        sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp &&
            exec env LD_PRELOAD="$0" ${BRAKVANE_WRAP:-} audacity' "$fixed_rand" </dev/null >"$1" 2>&1 &
    audacity_pid=$!
    wait_for 90 has_pipes || { tail -n 20 "$1"; die "Audacity made no scripting pipe"; }
    echo "  Audacity is up (pid $audacity_pid), its scripting pipe open"
}

stop_audacity() {
    end_started "$audacity_pid"
    wait "$audacity_pid" 2>/dev/null || true
    audacity_pid=""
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

check_format() {  # format
    local format=$1 commands name result out
    echo "== $format: Debian's Audacity $(dpkg-query -W -f '${Version}' audacity)"
    fresh_audacity_home "$format"
    start_audacity "$work/$format-audacity.log"
    commands=$(ask 'GetInfo: Type=Commands Format=Brief') || die "GetInfo failed"
    if grep -q '"Filter", "filter"\|^Filter\b' <<<"$commands" || ask 'Help: Command=Filter' |
        grep -q '"name":"filter"'; then
        echo "  PASS: Audacity lists the plug-in as \"filter\" (its command Filter:)"
    else
        fail "Audacity lists no plug-in named filter"
    fi
    while read -r row_format name; do
        [ "$row_format" = "$format" ] || continue
        out=$work/$format-$name
        ask "Import2: Filename=$work/in.wav" 'SelectAll:' \
            "Filter: Use_Preset=\"$(use_preset "$name")\"" "$float_wav" \
            "Export2: Filename=$out.audacity.wav NumChannels=2" 'RemoveTracks:' >"$out.ask.log" ||
            { cat "$out.ask.log"; die "Audacity did not apply $name"; }
        LD_PRELOAD=$fixed_rand "$render" -q --plugin "$plugin" --program "${name/Defaults/0}" \
            --bits float "$work/in.wav" "$out.render.wav"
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
