# Sourced by the checks that drive a host's GUI: a virtual X display of their own with a small
# window manager, the windows on it, screenshots, and the panel against our offscreen drawing.
#
# The sourcing script sets $work (its folder; the servers' logs go there) and the array pids (what
# it started, each ended by its id at its exit), and $host_pid while a host runs (ended first). It
# may define last_words, which prints what tells why the check stopped (a host's log's tail).
# Sourcing sets the exit's cleanup and the check's fail MESSAGE (a check that did not hold: the
# script goes on, and exits with $failed) and die MESSAGE (stops the check, with a screenshot).

# Ends what the script started: each process by its id, with the process group it leads (a host
# started by setsid), first asked to go, then killed.
end_started() {  # pid...
    local pid
    for pid in "$@"; do
        [ -n "$pid" ] || continue
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "$@"; do
        [ -n "$pid" ] || continue
        for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    done
}

# The work folder goes at the exit unless BRAKVANE_KEEP is set.
cleanup() {
    end_started "${host_pid:-}" "${pids[@]}"
    if [ -z "${BRAKVANE_KEEP:-}" ]; then rm -rf "$work"; else echo "work folder: $work"; fi
}
trap cleanup EXIT
failed=0
fail() { echo "  FAIL: $*"; failed=1; }
die() {
    echo "$*" >&2
    shot "$work/failure.png"
    echo "screen at the failure: $work/failure.png" >&2
    if declare -F last_words >/dev/null; then last_words >&2 || true; fi
    exit 1
}

# Polls a command until it succeeds; false after the timeout.
wait_for() {  # seconds, command...
    local deadline=$((SECONDS + $1))
    shift
    until "$@" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# --- the display -------------------------------------------------------------------------------
# The lowest display number that nobody uses: no socket (in the file system or the abstract
# name space) and no lock file.
free_display() {
    local n
    for n in $(seq 0 99); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix && continue
        echo "$n"
        return 0
    done
    return 1
}

ours() {  # the display answers and its lock file names our server
    xdpyinfo -display ":$1" >/dev/null 2>&1 &&
        [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$2" ]
}

start_display() {
    local attempt n pid
    for attempt in 1 2 3 4 5; do
        n=$(free_display) || { echo "no free X display" >&2; exit 1; }
        Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        pid=$!
        if wait_for 10 ours "$n" "$pid"; then
            pids+=("$pid")
            export DISPLAY=":$n"
            openbox >"$work/openbox.log" 2>&1 &
            pids+=("$!")
            wait_for 10 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null ||
                { echo "openbox did not start" >&2; exit 1; }
            echo "  display $DISPLAY (Xvfb $pid), openbox"
            return 0
        fi
        kill "$pid" 2>/dev/null || true  # another took the number first: the next one
        wait "$pid" 2>/dev/null || true
    done
    echo "could not start Xvfb" >&2
    exit 1
}

shot() { import -window root "$1" 2>/dev/null || true; }

# --- windows -----------------------------------------------------------------------------------
# Every window on the display, as `xwininfo -root -tree` lists them. xwininfo walks the tree one
# window at a time and gives up when one goes while it walks (splash screens and dialogs come and
# go as a host starts): it is asked again.
window_tree() {
    local tree
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        tree=$(xwininfo -root -tree 2>/dev/null) && { printf '%s\n' "$tree"; return 0; }
        sleep 0.1
    done
    die "xwininfo could not list the display's windows"
}
# The id of the first window whose name matches.
window_named() {  # regular expression
    window_tree | sed -n -E "s|^ *(0x[0-9a-f]+) \"($1)\": .*|\1|p" | sed -n 1p
}
has_window_named() { [ -n "$(window_named "$1")" ]; }
# No id: not mapped (xwininfo without one would wait for a click on a window).
mapped() { [ -n "$1" ] && xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
unmapped() { ! mapped "$1"; }

# The window inside a host's holder that is as large as the panel: the editor's own.
panel_window() {  # window; nothing when it has gone
    { xwininfo -id "$1" -tree 2>/dev/null || true; } |
        sed -n -E 's/^ *(0x[0-9a-f]+) \(has no name\): \(\)  422x318\+0\+0 .*/\1/p' | tail -n 1
}

# The popups (menus, tooltips) that show: the mapped windows on the root that no window manager
# frames, as "id height", the tallest first.
popups() {
    local id
    for id in $(window_tree | sed -n -E 's/^     (0x[0-9a-f]+) "[^"]*": \(.*/\1/p'); do
        xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
            /Height:/ { h = $2 }
            /Map State: IsViewable/ { m = 1 }
            /Override Redirect State: yes/ { o = 1 }
            END { if (m && o) print id, h }'
    done | sort -k2,2nr
}
# The id of the tallest popup at least so tall: a menu, where tooltips are lower.
popup_taller_than() {  # height
    popups | awk -v h="$1" '$2 >= h { print $1; exit }'
}
has_popup_taller_than() { [ -n "$(popup_taller_than "$1")" ]; }
