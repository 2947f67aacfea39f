#!/usr/bin/env bash
# Debian's Audacity 3.2 with the VST 2 plug-in as a track's realtime effect, its editor opened
# and closed as a user does it, under a virtual display of the check's own.
#
#   editor-check.sh PLUGIN.so PANEL
#
# PLUGIN.so is the VST 2 plug-in, PANEL brakvane-panel. Audacity opens a stereo file as a project
# with one track; the track's Effects button shows its realtime effects, "Add effect" adds the
# plug-in from the menu (under its maker, Velmoran). Then, 20 times: the effect's button opens its
# editor, a factory preset is chosen from the editor's "Presets & settings" menu (Morvo every
# other time, another one between) with the mouse, and the editor is closed by its window's close
# button.
# The checks:
# 1. each time the editor shows our panel, 422 x 318, mapped in Audacity's window;
# 2. after each preset is chosen, the panel equals brakvane-panel's drawing of that program, pixel
#    for pixel;
# 3. Audacity still runs after the last close, and its log holds no X error.
# BRAKVANE_AUDACITY_FIRST_CLOSE=SECONDS keeps the first editor open until so long after
# Audacity's start, as a user's first look at it; BRAKVANE_AUDACITY_RECOVER=1 runs the cycles on
# a project that Audacity recovered (an Audacity ended with the project open, started again),
# and BRAKVANE_WRAP a command that Audacity runs under (gdb).
# Exit 0 when every check holds; each is printed.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PLUGIN.so PANEL" >&2; exit 2; }
plugin=$(realpath "$1") panel=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
for tool in audacity Xvfb openbox xdotool xwininfo xdpyinfo import compare sox; do
    command -v "$tool" >/dev/null ||
        { echo "$tool not found: run scripts/hosts-check.sh" >&2; exit 1; }
done
readonly cycles=20 morvo=6
# The presets chosen between the Morvos, by program number.
readonly others=(8 15 1 2 4 5 7 9 10 11)

work=$(mktemp -d /var/tmp/brakvane-audacity-editor.XXXXXX)
pids=()
host_pid="" log=""
last_words() { [ -f "${log:-}" ] && tail -n 20 "$log"; }
source "$here/../../support/x-session.sh"

export HOME=$work/home
mkdir -p "$HOME/.vst" "$HOME/.config/audacity" "$HOME/tmp"
cp "$plugin" "$HOME/.vst/"
# No splash screen; the project's temporary files (what Audacity recovers) in the home.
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
CFG
sox -q -n -r 44100 -c 2 -e float -b 32 "$work/in.wav" synth 4 pinknoise vol 0.7

start_display
echo "== Debian's Audacity $(dpkg-query -W -f '${Version}' audacity)"

# Audacity starts in the work folder: it loads ./lv2 as LV2 bundles (see check.sh).
start_audacity() {  # log, file...
    log=$1
    shift
    cd "$work"
    setsid ${BRAKVANE_WRAP:-} audacity "$@" </dev/null >"$log" 2>&1 &
    host_pid=$!
    started=$SECONDS
}
# The project's window is up and no plug-in is being examined (a child process of Audacity's).
# Audacity titles it after the file, a recovered one "Audacity (Recovered)".
main_window() { window_named in; window_named 'Audacity \(Recovered\)'; }
settled() { mapped "$(main_window)" && [ "$(pgrep -s "$host_pid" -x audacity | wc -l)" = 1 ]; }

# So many menus show (popups at least 30 pixels tall; a tooltip shows only while none does).
menus_shown() { [ "$(popups | awk '$2 >= 30' | wc -l)" = "$1" ]; }
# Clicks at a point of a window and waits for a menu at least so tall.
menu_from() {  # window x y height what
    xdotool mousemove --window "$1" "$2" "$3" click 1
    wait_for 20 has_popup_taller_than "$4" || die "Audacity showed no menu $5"
}

# The realtime effects of the track, and the plug-in added to them: the menu's makers end with
# ours and "Get more effects...", its one entry is the VST 2 plug-in.
show_effects() {
    local window
    window=$(main_window)
    xdotool windowactivate --sync "$window" mousemove --window "$window" 51 165 click 1
}
add_effect() {
    local window
    window=$(main_window)
    show_effects
    menu_from "$window" 127 145 100 "to add an effect"
    xdotool key Up Up Right
    wait_for 20 menus_shown 2 || die "Audacity showed no effects of our maker's"
    xdotool key Return
    wait_for 20 menus_shown 0 || die "the menu to add an effect did not go"
}

editor() { window_named "filter - in"; }
editor_shows() {
    local holder panel
    holder=$(editor) && panel=$(panel_window "$holder") && [ -n "$panel" ] && mapped "$panel"
}
panel_matches() {  # program
    import -window "$(panel_window "$(editor)")" "$work/shown.png" &&
        [ "$(compare -metric AE "$work/shown.png" "$work/program-$1.png" "$work/diff.png" \
            2>&1)" = 0 ]
}

# The editor's "Presets & settings" button, its "Factory Presets" entry, then the program in the
# submenu, clicked: "Defaults", then the programs in order, an entry every 25 pixels.
choose_preset() {  # program
    local menu
    menu_from "$(editor)" 123 20 150 "of presets"
    menu=$(popup_taller_than 150)
    xdotool mousemove --window "$menu" 80 91
    wait_for 20 has_popup_taller_than 400 || die "Audacity showed no factory presets"
    menu=$(popup_taller_than 400)
    xdotool mousemove --window "$menu" 40 $((15 + 25 * ($1 + 1))) click 1
    wait_for 20 menus_shown 0 || die "the menu of presets did not go"
}

# The close button at the right of the window manager's title bar, above the window's corner.
close_window() {  # window
    local x y width
    read -r x y width < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } END { print x, y, w }')
    xdotool mousemove $((x + width - 11)) $((y - 11)) click 1
}

cycle() {  # n, program
    local window
    window=$(main_window)
    xdotool windowactivate --sync "$window" mousemove --window "$window" 133 155 click 1
    if wait_for 30 editor_shows; then
        echo "  PASS: $1: our panel 422x318 mapped in Audacity's editor"
    else
        fail "$1: Audacity's editor holds no panel of ours"
        return 1
    fi
    choose_preset "$2"
    if wait_for 20 panel_matches "$2"; then
        echo "  PASS: $1: program $2 chosen, the panel equals its drawing, every pixel"
    else
        cp "$work/shown.png" "$work/shown-$1.png"
        fail "$1: program $2 chosen, the panel differs from its drawing in" \
            "$(compare -metric AE "$work/shown-$1.png" "$work/program-$2.png" /dev/null 2>&1)" \
            "pixels (see $work/shown-$1.png)"
    fi
    if [ "$1" = 1 ] && [ -n "${BRAKVANE_AUDACITY_FIRST_CLOSE:-}" ]; then
        wait_for "$BRAKVANE_AUDACITY_FIRST_CLOSE" test $((SECONDS - started)) -ge \
            "$BRAKVANE_AUDACITY_FIRST_CLOSE" || true
    fi
    close_window "$(editor)"
    wait_for 30 test -z "$(editor)" || die "$1: the editor did not close"
}

for program in $morvo "${others[@]}"; do
    "$panel" --program "$program" "$work/program-$program.png"
done

if [ -n "${BRAKVANE_AUDACITY_RECOVER:-}" ]; then
    start_audacity "$work/audacity-before.log" "$work/in.wav"
    wait_for 120 settled || die "Audacity did not open the project"
    add_effect
    # Audacity saves the project in its temporary folder as it changes.
    wait_for 30 test -n "$(find "$HOME/tmp" -name '*.aup3*' -size +1k)" || die "no project saved"
    kill -KILL -- "-$host_pid"
    wait "$host_pid" 2>/dev/null || true
    start_audacity "$work/audacity.log"
    wait_for 120 has_window_named "Automatic Crash Recovery" || die "Audacity offers no recovery"
    xdotool windowactivate --sync "$(window_named "Automatic Crash Recovery")" key Return
    wait_for 120 has_window_named "Project Recovered" || die "Audacity recovered no project"
    xdotool windowactivate --sync "$(window_named "Project Recovered")" key Return
    wait_for 120 settled || die "Audacity did not open the recovered project"
    echo "  Audacity recovered the project (pid $host_pid)"
    show_effects
else
    start_audacity "$work/audacity.log" "$work/in.wav"
    wait_for 120 settled || die "Audacity did not open the project"
    echo "  Audacity is up (pid $host_pid)"
    add_effect
fi

closes=0
for n in $(seq "$cycles"); do
    program=$morvo
    [ $((n % 2)) = 1 ] || program=${others[$((n / 2 % ${#others[@]}))]}
    cycle "$n" "$program" || break
    closes=$n
    kill -0 "$host_pid" 2>/dev/null || break
done
if kill -0 "$host_pid" 2>/dev/null && mapped "$(main_window)"; then
    echo "  PASS: Audacity runs after $closes closes of the editor"
else
    wait "$host_pid" 2>/dev/null && status=0 || status=$?
    fail "Audacity ended (status $status) after $closes closes of the editor"
fi
if grep -n -i 'X Window System error\|X Error\|BadWindow\|BadDrawable' "$log"; then
    fail "Audacity's log holds X errors"
else
    echo "  PASS: Audacity's log holds no X error"
fi
exit $failed
