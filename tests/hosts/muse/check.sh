#!/usr/bin/env bash
# Debian's MusE 4 with both plug-ins in the effect rack of its output track, under a virtual
# display of the check's own, on JACK's dummy backend (MusE's JACK driver; MusE needs no ALSA
# sequencer when it runs on JACK).
#
#   check.sh PLUGIN.so LV2-FOLDER URI
#
# PLUGIN.so is the VST 2 plug-in, LV2-FOLDER holds brakvane.lv2, URI is its plug-in's URI. Run it
# under tests/support/own-jack.sh.
#
# A song as a user saves it with both editors open: Debian's default template, its output track's
# rack holding the VST 2 plug-in, then the LV2 one, each with its own editor ("native GUI") shown.
# The checks:
# 1. MusE's scan lists the VST 2 plug-in under the name and maker we report, "filter" by
#    "Velmoran";
# 2. each plug-in is in the rack (MusE makes an editor's window only for a plug-in it loaded);
# 3. each editor shows: its window mapped on the screen with our panel in it, 422 x 318.
# Exit 0 when every check holds; each is printed.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 PLUGIN.so LV2-FOLDER URI" >&2; exit 2; }
plugin=$(realpath "$1") lv2_folder=$(realpath "$2") uri=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly template=/usr/share/muse/templates/default.med
for tool in muse jackd jack_wait Xvfb openbox xwininfo xdpyinfo import; do
    command -v "$tool" >/dev/null ||
        { echo "$tool not found: run scripts/hosts-check.sh" >&2; exit 1; }
done
[ -f "$template" ] || { echo "no $template: Debian's muse is missing" >&2; exit 1; }

work=$(mktemp -d /tmp/brakvane-muse.XXXXXX)
pids=()
last_words() { [ -f "$work/muse.log" ] && grep -v QCursor "$work/muse.log" | tail -n 20; }
source "$here/../../support/x-session.sh"

export HOME=$work/home
mkdir -p "$HOME/.vst" "$work/song"
cp "$plugin" "$HOME/.vst/"
export LXVST_PATH=$HOME/.vst LV2_PATH=$lv2_folder

# MusE names a rack's VST 2 plug-in by its file's name without ".so", an LV2 one by its URI.
vst_file=$(basename "$plugin" .so)
awk -v file="$vst_file" -v uri="$uri" '
    /<\/AudioOutput>/ && !done {
        printf "      <plugin file=\"%s\" label=\"filter\" channel=\"2\">\n", file
        print "        <nativegui>1</nativegui>\n        </plugin>"
        printf "      <plugin uri=\"%s\" label=\"filter\" channel=\"2\">\n", uri
        print "        <nativegui>1</nativegui>\n        </plugin>"
        done = 1
    }
    { print }' "$template" >"$work/song/check.med"
grep -q "<plugin uri=" "$work/song/check.med" || die "$template has no output track"

start_display
jackd -d dummy -r 44100 -p 256 >"$work/jackd.log" 2>&1 &
pids+=("$!")
jack_wait -w -t 20 >/dev/null 2>&1 || die "the JACK server did not start"
echo "== Debian's MusE $(dpkg-query -W -f '${Version}' muse)"

# -J: the JACK server that runs, none started by MusE.
setsid muse -J "$work/song/check.med" </dev/null >"$work/muse.log" 2>&1 &
pids=("$!" "${pids[@]}")
wait_for 90 has_window_named "MusE Project: check — MusE" || die "MusE opened no song"

scan=$HOME/.cache/MusE/MusE/scanner/linux_vst_plugins.scan
if [ -f "$scan" ] && grep -q "<name>filter</name>" "$scan" &&
    grep -q "<maker>Velmoran</maker>" "$scan"; then
    echo "  PASS: MusE's scan lists the VST 2 plug-in as \"filter\" by \"Velmoran\""
else
    fail "MusE's scan does not list \"filter\" by \"Velmoran\" ($scan)"
fi

# The editor's window: MusE titles it "TRACK:NAME" for the VST 2 plug-in, "TRACK: NAME LV2" for
# the LV2 one.
panel_shown() {  # holder
    local panel
    panel=$(panel_window "$1")
    [ -n "$panel" ] && mapped "$1" && mapped "$panel"
}
check_editor() {  # format, title
    local holder
    if wait_for 30 has_window_named "$2"; then
        echo "  PASS: $1: the plug-in is in the rack (its editor's window: \"$2\")"
    else
        fail "$1: MusE made no editor window \"$2\": the plug-in is not in the rack"
        return
    fi
    holder=$(window_named "$2")
    if wait_for 30 panel_shown "$holder"; then
        echo "  PASS: $1: the editor shows, our panel 422x318 in MusE's window"
    else
        fail "$1: the editor does not show: MusE's window" \
            "$(xwininfo -id "$holder" | awk '/Width/ { w = $2 } /Height/ { h = $2 }
                /Map State/ { m = $3 } END { print w "x" h ", " m }')"
    fi
}
check_editor vst "Out 1:filter — MusE"
check_editor lv2 "Out 1: filter LV2 — MusE"
exit $failed
