#!/usr/bin/env bash
# The plug-in's editor in the GUI of a host that we did not write: Debian's Ardour 7 on the dummy
# backend, under a virtual X display of its own with a small window manager.
#
#   gui-check.sh PLUGIN.so PANEL-TOOL CALLLOG.so LV2-FOLDER VST3-BUNDLE RENDER-TOOL
#
# LV2-FOLDER holds the bundle brakvane.lv2, whose UI is the same editor, VST3-BUNDLE is
# brakvane.vst3 (installed in ~/.vst3), whose view is that editor too, with its program as a
# preset file that RENDER-TOOL (brakvane-render) writes (common.sh's install_vst3_programs). For
# LV2 and VST 3, steps 1, 2, 3 and 5 run (5 as a check: their editors run on Ardour's GUI thread,
# and the drag must be recorded).
# The plug-in's identity comes from the environment (common.sh).
#
# 1. the editor, opened from Ardour's mixer (a double-click on the plug-in in the track's strip),
#    is screenshot and compared pixel for pixel with brakvane-panel's offscreen drawing of the
#    same values;
# 2. a drag on the Freq knob becomes Ardour's value of that parameter (the session is saved with
#    Ctrl+S and its controllable read); the screenshot follows the new value;
# 3. twenty open and close cycles leave no window of the editor, no X client or resource of
#    Ardour's process and no image of the kit behind (the kit's live-bitmap count, read from
#    Ardour's process by gdb);
# 4. a program chosen from Ardour's preset menu: do Ardour's own controls follow it? (reported);
# 5. with kFreq's automation in Touch mode, the same drag, the transport stopped and rolling:
#    Ardour 7.3 dies with SIGSEGV on its VST event-loop thread (a fault of Ardour's, see the
#    manual's notes for Ardour users in docs/manual.md). This is a known failure: the check passes with a message while the
#    crash happens, and fails loudly once an Ardour survives it, so that the note can go. (Write
#    mode cannot come from the session file: Ardour loads a saved Write as Off.)
# How Ardour calls the editor (threads of effEditOpen, effEditIdle, effEditClose and of the
# editor's reports) is printed from brakvane-calllog.so.
#
# The plug-in format is one row of settings (plugin_row below), so that another format's editor
# (LV2) runs through the same steps.
# Exit 0 when every check holds; what is observed is printed.
set -euo pipefail

source "$(dirname "$0")/common.sh"
source "$here/../../support/x-session.sh"
arguments plugin:PLUGIN.so panel:PANEL-TOOL calllog:CALLLOG.so lv2_folder:LV2-FOLDER \
    vst3_bundle:VST3-BUNDLE render:RENDER-TOOL -- "$@"
need_bundle "$lv2_folder"
lv2_bundle=$lv2_folder/brakvane.lv2
[ -d "$vst3_bundle/Contents" ] || { echo "$vst3_bundle is no VST 3 bundle" >&2; exit 2; }
need_programs ardour7-lua Xvfb openbox xdotool xwininfo xdpyinfo import compare xrestop gdb
ardour_binary=$(ls "$ardour_libs"/ardour-7.* 2>/dev/null | head -n 1 || true)
[ -x "$ardour_binary" ] || { echo "Debian's ardour is missing" >&2; exit 1; }

readonly program=8             # the screenshot's program: "Bloody"
readonly cycles=20

# The format's row: the plug-in type for Lua, the identifier Ardour knows it by, the editor
# window's title (a regular expression) and the tail of Ardour's name for the format.
plugin_row() {  # format
    case $1 in
        vst) echo "LXVST $unique_id ${title_track}: filter \\(by [^)]*\\) \\[VST\\]" ;;
        lv2) echo "LV2 $lv2_uri ${title_track}: [^\"]*\\[LV2\\]" ;;
        vst3) echo "VST3 $vst3_uid ${title_track}: filter \\(by [^)]*\\) \\[VST3\\]" ;;
        *) echo "unknown format $1" >&2; exit 2 ;;
    esac
}
readonly title_track=In

work=$(mktemp -d /tmp/brakvane-ardour-gui.XXXXXX)
pids=()  # what this script started: killed, each by its id (Ardour by its own process group)
cleanup() {
    end_started "${ardour_pid:-}" "${pids[@]}"
    if [ -z "${BRAKVANE_KEEP:-}" ]; then rm -rf "$work"; else echo "work folder: $work"; fi
}
trap cleanup EXIT

fail() { echo "  FAIL: $*"; failed=1; }
die() { echo "$*" >&2; shot "$work/failure.png"; echo "screen at the failure: $work/failure.png" >&2; exit 1; }



has_panel() { [ -n "$(panel_window "$editor_window")" ]; }
# The resource base of the X client that made the panel's window (our editor's own connection),
# or nothing while Ardour's window holds no panel.
panel_client() {
    local id
    id=$(panel_window "$editor_window")
    [ -z "$id" ] || printf '0x%x\n' $((id & ~0x1fffff))
}
has_no_panel() { ! has_panel; }

# The windows on the display, but those of the X client whose resource base is given (none: all).
window_count() {  # [resource base]
    local skip=${1:-} n=0 id
    for id in $(window_tree | sed -n -E 's/^ *(0x[0-9a-f]+) .*/\1/p'); do
        [ -n "$skip" ] && [ $((id & ~0x1fffff)) -eq $((skip)) ] && continue
        n=$((n + 1))
    done
    echo "$n"
}
# The count once the window manager has framed what was just shown: the same twice running.
# The pointer goes out of the way first, since a tooltip is a window too.
settled_window_count() {  # [resource base of a client to leave out]
    local count last=""
    xdotool mousemove 5 1195
    for _ in $(seq 30); do
        count=$(window_count "${1:-}")
        [ "$count" = "$last" ] && break
        last=$count
        sleep 0.4
    done
    echo "$count"
}
titled_window_shown() {
    local id
    for id in $(window_tree | sed -n -E "s|^ *(0x[0-9a-f]+) \"($editor_title)\": .*|\1|p"); do
        mapped "$id" && return 0
    done
    return 1
}

# The kit's count of images alive in Ardour's process, read by a debugger.
live_bitmaps() {  # pid
    timeout 60 gdb -q -batch -iex 'set debuginfod enabled off' -p "$1" \
        -ex 'print (int) CBitmap::liveCount' 2>/dev/null | sed -n 's/^\$1 = //p' || true
}
# Whether Ardour's process has the LV2 UI's library loaded (the kit's count lives in it).
ui_library_loaded() { grep -q '/brakvane_lv2_ui\.so$' "/proc/$ardour_pid/maps"; }

# --- Ardour ------------------------------------------------------------------------------------
# A fresh home. The empty .a7 skips the first-run wizard; the dummy backend is offered only when
# the configuration asks for it.
fresh_home "$work"
mkdir -p "$HOME/.config/ardour7"
: >"$HOME/.config/ardour7/.a7"
# Written before each start, since Ardour saves its own over it and keeps the plug-in folder.
write_config() {  # the folder of VST 2 plug-ins
    cat >"$HOME/.config/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="plugin-path-lxvst" value="$1"/>
  </Config>
</Ardour>
EOF
}

make_session() {  # folder, format, automation mode
    local row type id
    row=$(plugin_row "$2")
    read -r type id _ <<<"$row"
    BRAKVANE_SESSION=$1 BRAKVANE_TYPE=$type BRAKVANE_PLUGIN=$id BRAKVANE_PROGRAM=$program \
        BRAKVANE_AUTOMATION=$3 \
        timeout 120 ardour7-lua "$here/gui-session.lua" </dev/null >"$1.create.log" 2>&1 &&
        grep -q '^brakvane: done' "$1.create.log" ||
        { cat "$1.create.log"; echo "ardour7-lua failed on $1" >&2; exit 1; }
    # Without the hints of the backend that made it, the GUI does not warn that the device has
    # changed before it offers the backends.
    sed -i '/<EngineHints /d' "$1/$(basename "$1").ardour"
}

# Starts Ardour's GUI on the session, starts the dummy backend from the Audio/MIDI Setup dialog
# and waits for the session's window; "gdb" runs it under the debugger, which prints the
# backtrace of a crash.
ardour_main=""
start_ardour() {  # session folder, log, [gdb]
    local name
    name=$(basename "$1")
    write_config "$LXVST_PATH"
    ardour_env
    if [ "${3:-}" = gdb ]; then
        setsid gdb -q -batch -iex 'set debuginfod enabled off' -ex 'set pagination off' \
            -ex 'handle SIGPIPE SIGUSR1 SIGUSR2 SIG32 SIG33 SIG34 SIG35 nostop noprint pass' \
            -ex run -ex 'info threads' -ex bt --args "$ardour_binary" -a -n "$1/$name.ardour" \
            </dev/null >"$2" 2>&1 &
    else
        setsid "$ardour_binary" -a -n "$1/$name.ardour" </dev/null >"$2" 2>&1 &
    fi
    ardour_pid=$!
    local deadline=$((SECONDS + 90)) setup=""
    while :; do
        ardour_main=$(window_named "$name - Ardour")
        [ -n "$ardour_main" ] && mapped "$ardour_main" && break
        kill -0 "$ardour_pid" 2>/dev/null || { cat "$2"; die "Ardour ended before its window"; }
        [ $SECONDS -lt $deadline ] || { tail -n 20 "$2"; die "no session window from Ardour"; }
        setup=$(window_named "Audio/MIDI Setup")
        if [ -n "$setup" ] && mapped "$setup"; then
            start_dummy_backend "$setup"
        fi
        sleep 0.3
    done
    echo "  Ardour's window for $name is up (pid $ardour_pid)"
}

# In the dialog: the backend menu (ALSA, JACK, None (Dummy), PulseAudio) and then Start.
start_dummy_backend() {  # the dialog's window
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    sleep 0.5
    xdotool mousemove --window "$1" 286 49 click 1
    sleep 0.7
    xdotool key Down Down Return
    sleep 0.7
    xdotool mousemove --window "$1" 499 351 click 1
    wait_for 20 unmapped "$1" || die "the Audio/MIDI Setup dialog stayed"
}

stop_ardour() {
    if kill -0 "$ardour_pid" 2>/dev/null; then
        kill -TERM -- "-$ardour_pid" 2>/dev/null || true
        wait_for 15 bash -c "! kill -0 $ardour_pid" || kill -KILL -- "-$ardour_pid" 2>/dev/null || true
    fi
    wait "$ardour_pid" 2>/dev/null || true
    ardour_pid=""
}

# The mixer (Alt+M) shows the track's strip; the plug-in is the first entry of its processor box.
show_mixer() {
    xdotool windowactivate --sync "$ardour_main" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+m
    sleep 1
}

editor_title=""
editor_window=""
# A double-click on the strip's plug-in entry; on a loaded machine Ardour now and then takes no
# double-click from it, and it is clicked again.
open_editor() {
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$ardour_main" >/dev/null 2>&1 || true
        xdotool mousemove --window "$ardour_main" 331 215 click --repeat 2 --delay 80 1
        if wait_for 10 find_editor; then
            sleep 0.5  # the editor's first drawing
            return
        fi
    done
    die "no editor from Ardour"
}

# Ardour's shown window of that title with the panel in it; old windows of the title may linger.
find_editor() {
    local id
    for id in $(window_tree | sed -n -E "s|^ *(0x[0-9a-f]+) \"($editor_title)\": .*|\1|p"); do
        editor_window=$id
        mapped "$id" && has_panel && return 0
    done
    return 1
}

# The window manager's close (Alt+F4): what a user does.
close_editor() {
    xdotool windowactivate --sync "$editor_window" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    wait_for 15 unmapped "$editor_window" || die "the editor window did not close"
}

# Moves the editor's window away from the mixer strip, whose entry is clicked again.
park_editor() {
    xdotool windowmove --sync "$editor_window" 900 60 >/dev/null 2>&1 || true
    sleep 0.3
}

# The processor's context menu: Presets (under the pointer), Edit..., Edit with generic controls.
context_menu() {  # keys...
    xdotool mousemove --window "$ardour_main" 331 215 click 3
    sleep 0.7
    xdotool key "$@"
}

# Starts the transport (the space bar in Ardour's window).
roll() {
    xdotool windowactivate --sync "$ardour_main" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers space
    sleep 1
}

# Saves the session (Ctrl+S in Ardour's window) and waits for the file to change.
save_session() {  # session folder
    local file before
    file=$1/$(basename "$1").ardour
    before=$(stat -c %y "$file")
    for _ in 1 2; do
        xdotool windowactivate --sync "$ardour_main" >/dev/null 2>&1 || true
        xdotool key --clearmodifiers ctrl+s
        if wait_for 10 modified_since "$file" "$before"; then
            sleep 0.5  # written in full
            return
        fi
    done
    die "Ardour did not save $file"
}
modified_since() { [ "$(stat -c %y "$1")" != "$2" ]; }  # file, its time before

# From the saved session: Ardour's own value of a parameter (the controllable that its automation
# and generic controls show) and the plug-in's, read from it when saving.
saved_control() {  # session folder, index
    grep -o "value=\"[^\"]*\" parameter=\"$2\"" "$1/$(basename "$1").ardour" | cut -d'"' -f2
}
saved_plugin_value() {  # session folder, index
    if [ "$format" = lv2 ]; then  # the port's value; Freq (index 0) is the port "freq"
        grep -o "<Port symbol=\"freq\" value=\"[^\"]*\"" "$1/$(basename "$1").ardour" | cut -d'"' -f4
    elif [ "$format" = vst3 ]; then  # the parameter's plain value, by its id (the VST 2 index)
        grep -o "<Port id=\"$2\" value=\"[^\"]*\"" "$1/$(basename "$1").ardour" | cut -d'"' -f4
    else  # the VST 2 plug-in's chunk: a bank whose last 148 bytes are the state record, whose
        # values start at its byte 40 (src/StateRecord.h)
        local chunk=$work/saved.chunk size
        sed -n 's/.*<chunk[^>]*>\([^<]*\)<\/chunk>.*/\1/p' "$1/$(basename "$1").ardour" |
            base64 -d >"$chunk"
        size=$(stat -c %s "$chunk")
        od -An -t f4 -j $((size - 148 + 40 + 4 * $2)) -N 4 "$chunk" | tr -d ' '
    fi
}
# Ardour's parameter number of Freq: its index, or for LV2 its port.
freq_parameter() { if [ "$format" = lv2 ]; then echo 5; else echo 0; fi; }

# The editor's window as the screen shows it against our offscreen drawing of the same values;
# prints the number of pixels that differ.
compare_panel() {  # name, panel-tool arguments...
    local name=$1
    shift
    import -window "$(panel_window "$editor_window")" "$work/$name.ardour.png"
    "$panel" "$@" "$work/$name.panel.png"
    compare -metric AE "$work/$name.ardour.png" "$work/$name.panel.png" "$work/$name.diff.png" 2>&1 ||
        true
}

# A drag on the Freq knob: 40 pixels up in the editor's linear knob mode is +0.2.
readonly drag_pixels=40
drag_freq() {
    local panel_id
    panel_id=$(panel_window "$editor_window")
    xdotool mousemove --window "$panel_id" 59 78 mousedown 1
    for _ in 1 2 3 4; do
        sleep 0.1
        xdotool mousemove_relative --sync 0 $((-drag_pixels / 4))
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 0.5
}

# Every X client on the display but xrestop's own, by resource base, with its windows, pixmaps
# and graphics contexts as the server counts them (X-Resource).
x_clients() {
    xrestop -b -m 1 | awk '/^[0-9]+ - / { self = / - xrestop \(/ } /res_base/ { b = $3 }
        /windows/ { w = $3 } /GCs/ { g = $3 } /pixmaps/ { p = $3 }
        /total bytes/ && !self { print b, "windows " w, "pixmaps " p, "GCs " g }' | sort
}

# --- the checks --------------------------------------------------------------------------------
failed=0
install_plugin "$plugin" "$work/vst"
export BRAKVANE_CALLLOG_PLUGIN=$work/vst/$(basename "$plugin")
install_plugin "$calllog" "$work/calllog"
mkdir -p "$work/lv2"
cp -r "$lv2_bundle" "$work/lv2/"
export LV2_PATH=$work/lv2
install_vst3 "$vst3_bundle"
install_vst3_programs "$render" "$vst3_bundle" "$program"
start_display

# 1 to 4 on one session, through the call log (which passes every call on and changes nothing
# that the host sees), so that the calls of the program change can be shown.
check_editor() {  # format
    local format=$1 session=$work/$1-manual diff value
    read -r _ _ editor_title <<<"$(plugin_row "$format")"
    export LXVST_PATH=$work/calllog BRAKVANE_CALLLOG_FILE=$session.calls
    make_session "$session" "$format" Manual
    local freq
    freq=$(saved_plugin_value "$session" 0)
    start_ardour "$session" "$session.log"
    show_mixer

    echo "== 1. $format: the editor opened from Ardour's mixer, against our drawing of program $program"
    open_editor
    park_editor
    local holder
    holder=$(xwininfo -id "$(panel_window "$editor_window")" -tree |
        sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    echo "  Ardour's window \"$(xwininfo -id "$editor_window" | sed -n 's/.*"\(.*\)"$/\1/p' | head -n 1)\":" \
        "the panel, 422x318, in a holder of $(xwininfo -id "$holder" | awk '/Width/ { w = $2 }
            /Height/ { h = $2 } END { print w "x" h }')"
    # Our LV2 UI and VST 3 view hand the host's values to their editor once it is open, where
    # Beat shows the step in effect; the VST 2 editor opens on the values the plug-in holds.
    # Ardour keeps a VST 3 Beat as its step's number, so its value comes from the program.
    local stepped=() beat=""
    if [ "$format" = lv2 ]; then
        save_session "$session"
        beat=$(grep -o '<Port symbol="beat" value="[^"]*"' "$session/$(basename "$session").ardour" |
            cut -d'"' -f4)
    elif [ "$format" = vst3 ]; then
        beat=$("$render" --plugin "$vst3_bundle" --program "$program" --list |
            awk '$2 == "Beat" { print $3 }')
    fi
    [ -z "$beat" ] ||
        stepped=(--set "Beat=$(awk -v b="$beat" 'BEGIN { printf "%.9g", int(b * 6) / 6 }')")
    diff=$(compare_panel opened --program "$program" "${stepped[@]}")
    if [ "$diff" = 0 ]; then
        echo "  PASS: the screenshot equals our drawing, every pixel"
    else
        fail "$diff pixels differ (see $work/opened.diff.png)"
    fi

    echo "== 2. $format: a drag of $drag_pixels pixels up on Freq, then Ctrl+S"
    drag_freq
    save_session "$session"
    value=$(saved_control "$session" "$(freq_parameter)")
    local expected
    expected=$(awk -v f="$freq" -v d="$drag_pixels" 'BEGIN { printf "%.9g", f + d / 200 }')
    echo "  Freq before $freq; after the drag Ardour has $value (the plug-in $(saved_plugin_value "$session" 0))"
    if near "$value" "$expected"; then
        echo "  PASS: Ardour's value of Freq is the knob's, $expected"
    else
        fail "Ardour's value of Freq is $value, not $expected"
    fi
    diff=$(compare_panel dragged --program "$program" "${stepped[@]}" --set "Freq=$value")
    if [ "$diff" = 0 ]; then
        echo "  PASS: the screenshot after the drag equals our drawing with Freq $value"
    else
        fail "after the drag $diff pixels differ from our drawing (see $work/dragged.diff.png)"
    fi

    echo "== 3. $format: $cycles times hidden and shown again, then $cycles times closed and opened"
    local bitmaps_open panel_base hidden_windows hidden_clients windows_now
    bitmaps_open=$(live_bitmaps "$ardour_pid")
    # What the editor leaves: the windows and X resources of every client but Ardour's own,
    # whose GTK makes (and keeps) windows of its own as the cycles go on (tooltips, the holder's
    # parts: 12 windows after the first hiding, 14 after the last, in one run). Counted from the
    # second hiding on, once the window manager has framed what changed.
    local ardour_base
    ardour_base=$(printf '0x%x' $((ardour_main & ~0x1fffff)))
    for i in $(seq "$cycles"); do
        close_editor
        if [ "$i" = 2 ] || [ "$i" = "$cycles" ]; then
            windows_now=$(settled_window_count "$ardour_base")
            panel_base=$(panel_client)
            if [ "$i" = 2 ]; then
                hidden_windows=$windows_now
                hidden_clients=$(x_clients | grep -v "^$ardour_base " || true)
            fi
        fi
        open_editor
    done
    close_editor
    windows_now=$(settled_window_count "$ardour_base")
    local clients_now
    clients_now=$(x_clients | grep -v "^$ardour_base " || true)
    if [ "$hidden_windows" = "$windows_now" ] && [ "$hidden_clients" = "$clients_now" ]; then
        echo "  PASS: after the last hiding the same windows and X clients as after the second" \
            "(Ardour's own client, $ardour_base, left out)"
    else
        fail "hiding and showing leaves windows or X resources behind"
        echo "    windows: $hidden_windows after the second hiding, $windows_now after the last"
        diff <(echo "$hidden_clients") <(echo "$clients_now") | sed 's/^/    /' || true
    fi
    if [ -n "$panel_base" ] && x_clients | grep -q "^$panel_base " &&
        [ "$(live_bitmaps "$ardour_pid")" = "$bitmaps_open" ]; then
        echo "  observed: a hidden window keeps the editor open (its X connection $panel_base and" \
            "its $bitmaps_open images): Ardour hides the window and does not close the editor"
    else
        echo "  observed: hiding the window closed the editor"
    fi
    open_editor
    # Ardour closes the editor (VST 2: effEditClose; LV2: the UI's cleanup) when its custom window
    # makes way for the generic controls, and opens it anew when the entry is double-clicked again.
    local windows_before clients_before bitmaps_before
    for i in $(seq "$cycles"); do
        panel_base=$(panel_client)
        context_menu Down Down Return
        wait_for 15 has_no_panel || die "the editor stayed (cycle $i)"
        wait_for 15 titled_window_shown || die "no generic controls (cycle $i)"
        # Ardour's own windows settle after the first cycles: counted from the second on.
        if [ "$i" = 2 ]; then
            windows_before=$(settled_window_count)
            clients_before=$(x_clients)
            bitmaps_before=$(live_bitmaps "$ardour_pid")
        fi
        [ "$i" = "$cycles" ] && break
        open_editor
        park_editor
    done
    windows_after=$(settled_window_count)
    clients_after=$(x_clients)
    bitmaps_after=$(live_bitmaps "$ardour_pid")
    echo "  after the second close: $windows_before windows, images alive $bitmaps_before"
    echo "  after the last close:  $windows_after windows, images alive $bitmaps_after"
    if [ "$windows_before" = "$windows_after" ]; then
        echo "  PASS: no window left behind"
    else
        fail "$((windows_after - windows_before)) windows more than after the second close"
    fi
    if [ "$clients_before" = "$clients_after" ]; then
        echo "  PASS: the same X clients with the same windows, pixmaps and GCs" \
            "($(wc -l <<<"$clients_after") clients)"
    else
        fail "the X clients differ:"
        diff <(echo "$clients_before") <(echo "$clients_after") | sed 's/^/    /' || true
    fi
    if printf '%s\n' "$clients_after" | grep -q "^$panel_base "; then
        fail "the editor's own X connection is still open after the close"
    else
        echo "  PASS: the editor's own X connection ($panel_base) is gone"
    fi
    if [ -n "$bitmaps_before" ] && [ "$bitmaps_before" = "$bitmaps_after" ]; then
        echo "  PASS: no image left behind (the kit's live-bitmap count)"
    elif [ "$format" = lv2 ] && [ -z "$bitmaps_after" ] && ! ui_library_loaded; then
        echo "  PASS: no image left behind: Ardour unloads the UI's library at each close, and" \
            "the kit's images with it"
    else
        fail "images alive: $bitmaps_before after the second close, $bitmaps_after after the last"
    fi

    if [ "$format" != vst ]; then
        # A VST 3 factory program from the menu hangs Ardour 7.3 (check.sh shows it headless).
        echo "  (the preset menu runs for VST 2 only)"
        stop_ardour
        return
    fi
    echo "== 4. $format: a program from Ardour's preset menu (the processor's Presets)"
    open_editor
    park_editor
    local calls_before
    calls_before=$(wc -l <"$session.calls")
    context_menu Right Down Down Down Down Down Return
    sleep 1.5
    save_session "$session"
    local label chosen stale=""
    label=$(sed -n 's/.*last-preset-label="\([^"]*\)".*/\1/p' "$session/$(basename "$session").ardour")
    chosen=$(sed -n 's/.*last-preset-uri="VST:[0-9]*:0*\([0-9][0-9]*\)".*/\1/p' \
        "$session/$(basename "$session").ardour")
    # The meters (14 MIDI activity, 18 envelope, 21 and 22 levels) move by themselves.
    for i in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 15 16 17 19 20 23 24 25 26; do
        near "$(saved_control "$session" "$i")" "$(saved_plugin_value "$session" "$i")" ||
            stale+=" $i"
    done
    echo "  the call log from the choice on:"
    tail -n "+$((calls_before + 1))" "$session.calls" | grep -v -E 'effEditIdle|processReplacing' |
        sed -e 's/^[0-9]* //' -e 's/^/    /' | head -n 12 || true
    if [ -z "$stale" ]; then
        echo "  observed: after \"$label\" Ardour's controls have the plug-in's values"
    else
        echo "  observed: after \"$label\" (program $chosen) Ardour's controls keep old values of" \
            "parameters$stale"
    fi
    # A value that reaches the open editor shows Beat's step in effect; our drawing sets the
    # values before the editor opens, where it shows the stored value: the same step is set.
    local beat step
    beat=$(saved_plugin_value "$session" 9)
    step=$(awk -v b="$beat" 'BEGIN { printf "%.9g", int(b * 6) / 6 }')
    diff=$(compare_panel program --program "${chosen:-0}" --set "Beat=$step")
    if [ "$diff" = 0 ]; then
        echo "  PASS: the editor shows program $chosen (Beat $beat at its step $step), every pixel" \
            "as our drawing"
    else
        fail "the editor after program $chosen: $diff pixels differ (see $work/program.diff.png)"
    fi
    stop_ardour
}

# 5. The drag with kFreq's automation in Touch mode, the transport stopped or rolling,
# under gdb and through the call log.
check_automation_crash() {  # format, automation mode, stopped or rolling
    local format=$1 mode=$2 transport=$3 session=$work/$1-$2-$3
    read -r _ _ editor_title <<<"$(plugin_row "$format")"
    echo "== 5. $format: the drag with Freq's automation in $mode mode, the transport $transport"
    export LXVST_PATH=$work/calllog BRAKVANE_CALLLOG_FILE=$session.calls
    make_session "$session" "$format" "$mode"
    : >"$session.calls"
    start_ardour "$session" "$session.log" gdb
    show_mixer
    open_editor
    park_editor
    if [ "$transport" = rolling ]; then
        roll
        shot "$session.rolling.png"
    fi
    drag_freq
    if wait_for 30 bash -c "! kill -0 $ardour_pid"; then
        wait "$ardour_pid" 2>/dev/null || true
        ardour_pid=""
        if grep -q 'received signal SIGSEGV' "$session.log"; then
            echo "  known failure: Ardour ended with SIGSEGV; its backtrace:"
            sed -n '/received signal SIGSEGV/,$p' "$session.log" | grep -E '^#[0-9]+ ' |
                sed -E 's/ \(.*\) at / at /; s/^/    /' | cut -c1-150 | head -n 16
            echo "  what the editor reported, and on which threads (the call log):"
            grep -E 'thread named|effEdit|-> host' "$session.calls" | sed -e 's/^[0-9]* //' -e 's/^/    /' ||
                fail "the call log has nothing of the editor"
        else
            tail -n 30 "$session.log"
            fail "Ardour ended, but not with SIGSEGV"
        fi
    else
        save_session "$session"
        fail "Ardour survived the drag in $mode mode, the transport $transport: the crash of Ardour 7.3 is gone in" \
            "Ardour $(dpkg-query -W -f '${Version}' ardour 2>/dev/null); Freq is now $(saved_control "$session" 0)." \
            "Update docs/manual.md (notes for Ardour users) and make this a check that the value is recorded"
        stop_ardour
    fi
}

# 5 for LV2: the UI runs on Ardour's GUI thread, so the drag in Touch mode must be recorded.
check_automation_touch() {  # format, transport
    local format=$1 transport=$2 session=$work/$1-Touch-$2 value expected freq
    read -r _ _ editor_title <<<"$(plugin_row "$format")"
    echo "== 5. $format: the drag with Freq's automation in Touch mode, the transport $transport"
    make_session "$session" "$format" Touch
    freq=$(saved_plugin_value "$session" 0)
    start_ardour "$session" "$session.log"
    show_mixer
    open_editor
    park_editor
    if [ "$transport" = rolling ]; then roll; fi
    drag_freq
    sleep 1
    if ! kill -0 "$ardour_pid" 2>/dev/null; then
        tail -n 30 "$session.log"
        fail "Ardour ended after the drag in Touch mode, the transport $transport"
        wait "$ardour_pid" 2>/dev/null || true
        ardour_pid=""
        return
    fi
    save_session "$session"
    value=$(saved_control "$session" "$(freq_parameter)")
    expected=$(awk -v f="$freq" -v d="$drag_pixels" 'BEGIN { printf "%.9g", f + d / 200 }')
    if [ "$transport" = stopped ]; then
        if near "$value" "$expected"; then
            echo "  PASS: Ardour survived and has Freq $value, the knob's value"
        else
            fail "Ardour survived, but has Freq $value, not $expected"
        fi
    else
        # The automation list's events, "time value" a line; the drag's last value must be there.
        local recorded
        recorded=$(awk '/<events>/ { inside = 1; sub(/.*<events>/, "") } /<\/events>/ { inside = 0 }
            inside && NF == 2 && ($2 > top || top == "") { top = $2 } END { print top }' \
            "$session/$(basename "$session").ardour")
        if [ -n "$recorded" ] && near "$recorded" "$expected"; then
            echo "  PASS: Ardour survived and recorded Freq's automation up to $recorded, the" \
                "knob's value (the lane plays $value now)"
        else
            fail "Ardour survived, but recorded Freq's automation only up to '$recorded'," \
                "not $expected"
        fi
    fi
    stop_ardour
}

for format in ${BRAKVANE_FORMATS:-vst lv2 vst3}; do
    check_editor "$format"
    if [ "$format" != vst ]; then
        check_automation_touch "$format" stopped
        check_automation_touch "$format" rolling
    else
        check_automation_crash "$format" Touch stopped
        check_automation_crash "$format" Touch rolling
    fi
done
exit $failed
