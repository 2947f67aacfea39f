#!/usr/bin/env bash
# Debian's Qtractor 0.9 with the VST 2, LV2 and CLAP plug-ins, under a virtual display of the
# check's own, on JACK's dummy backend, with our stand-in for the ALSA sequencer that Qtractor will
# not start without.
#
#   check.sh RENDER PANEL PLUGIN.so CALLLOG.so COMPARE LV2-FOLDER ALSA-SEQ.so FIXED-RAND.so \
#       PLUGIN.clap
#
# RENDER is brakvane-render, PANEL brakvane-panel, PLUGIN.so the VST 2 plug-in, CALLLOG.so
# brakvane-calllog.so (it writes down every call Qtractor makes to the VST 2 plug-in), COMPARE
# brakvane-ardour-compare, LV2-FOLDER holds brakvane.lv2, ALSA-SEQ.so is our sequencer stand-in,
# FIXED-RAND.so a rand() that answers the same every draw (preloaded into Qtractor and the
# renderer), PLUGIN.clap the CLAP plug-in (installed into the fresh ~/.clap, where Qtractor looks
# for it). Run it under tests/support/own-jack.sh.
#
# For each format a session as a user saves it: one track, an 8 s clip from the first frame, the
# plug-in on it at program 0 with the LFO modulating, the wet scramble off, Sync on, LFO Multiple
# x10, LFO Rate 0.25, Sens 0.3 and Release 0.699 (Sync and Sens each overwrite others: they come
# first). Qtractor opens it, exports the session's audio, saves it under a new name and is
# ended; three times in a row, each time the session it saved last. The checks:
# 1. the plug-in is the one Qtractor saves under the name we report, "filter";
# 2. on the first opening, its editor as Qtractor shows it equals brakvane-panel's drawing of the
#    session's values, pixel for pixel;
# 3. each export, between Qtractor's ramps, sounds as our renderer's playing of the opened
#    session's settings from bar 1 at the session's 120 beats per minute (the synchronised LFO
#    included);
# 4. the VST 2 plug-in holds exactly the values of the session it opened, as Qtractor reads them
#    back to save (the first session holds what Qtractor saves for the plug-in: its chunk, when
#    it keeps its programs as one, and every parameter; the later ones what Qtractor saved);
# and the calls by which Qtractor restored the VST 2 plug-in are printed, for each reopen.
# Exit 0 when every check holds; each is printed.
set -euo pipefail
[ $# -eq 9 ] || {
    echo "usage: $0 RENDER PANEL PLUGIN.so CALLLOG.so COMPARE LV2-FOLDER ALSA-SEQ.so" \
        "FIXED-RAND.so PLUGIN.clap" >&2
    exit 2
}
render=$(realpath "$1") panel=$(realpath "$2") plugin=$(realpath "$3") calllog=$(realpath "$4")
compare=$(realpath "$5") lv2_folder=$(realpath "$6") standin=$(realpath "$7")
fixed_rand=$(realpath "$8") clap=$(realpath "$9")
tolerance=${BRAKVANE_QTRACTOR_TOLERANCE:-1e-3}
here=$(cd "$(dirname "$0")" && pwd)
for tool in qtractor jackd jack_wait Xvfb openbox xdotool xwininfo xdpyinfo import compare sox \
    soxi sordi xmllint; do
    command -v "$tool" >/dev/null ||
        { echo "$tool not found: run scripts/hosts-check.sh" >&2; exit 1; }
done

work=$(mktemp -d /tmp/brakvane-qtractor.XXXXXX)
pids=()
host_pid="" log=""
last_words() { [ -f "${log:-}" ] && tail -n 20 "$log"; }
source "$here/../../support/x-session.sh"
source "$here/../../support/lv2-turtle.sh"

# --- the session -------------------------------------------------------------------------------
# The values a user's session holds: program 0, then these, in this order (Sync and Sens first,
# since each overwrites others).
readonly settings=(--program 0 --set modulation=0.5 --set "scr wet=0" --set sync=1
    --set "lfo multiple=0.5" --set "lfo rate=0.25" --set sens=0.3 --set release=0.699)

# "index name value" for every parameter, as our renderer lists them after the settings.
plugin_values() {
    "$render" --plugin "$plugin" --list "${settings[@]}" | awk '
        /^Parameters/ { table = 1; next }
        table && $1 ~ /^[0-9]+$/ {
            name = $2; for (i = 3; i < NF && $i !~ /^-?[0-9.]+$/; ++i) name = name " " $i
            print $1 "\t" name "\t" $i
        }'
}
# "place id name value maximum read-only" for every parameter of the CLAP plug-in, as our
# renderer lists them after the same settings: Qtractor keeps a CLAP parameter under its place in
# the plug-in's list, a stepped one in whole steps (every range here starts at 0).
clap_values() {
    "$render" --plugin "$clap" --list "${settings[@]}" | awk '
        /^Parameters/ { table = 1; next }
        table && $1 ~ /^[0-9]+$/ {
            name = $2; for (i = 3; i < NF && $i !~ /^-?[0-9.]+$/; ++i) name = name " " $i
            for (to = NF; to > i && $to != "to"; --to) {}
            max = $(to + 1); sub(",", "", max)
            printf "%d\t%s\t%s\t%s\t%s\t%d\n", place++, $1, name, $i, max, $NF == "read-only"
        }'
}

export HOME=$work/home
mkdir -p "$HOME/.vst" "$HOME/.lv2" "$HOME/.clap" "$work/session"
cp "$plugin" "$HOME/.vst/"
cp "$clap" "$HOME/.clap/"
unset CLAP_PATH  # Qtractor finds the CLAP plug-in in ~/.clap
cp "$calllog" "$work/calllog.so"
cp -r "$lv2_folder/brakvane.lv2" "$HOME/.lv2/"
export LV2_PATH=$HOME/.lv2 LXVST_PATH=$HOME/.vst
BRAKVANE_CALLLOG_PLUGIN=$HOME/.vst/$(basename "$plugin")
export BRAKVANE_CALLLOG_PLUGIN
sox -q -n -r 44100 -c 2 -b 16 "$work/session/in.wav" synth 8 pinknoise vol 0.7

values=$(plugin_values)
[ "$(wc -l <<<"$values")" -ge 27 ] || die "the renderer listed no parameters"
clap_table=$(clap_values)
[ "$(wc -l <<<"$clap_table")" -ge 25 ] || die "the renderer listed no CLAP parameters"
lv2_uri=$(sordi "$lv2_folder/brakvane.lv2/manifest.ttl" |
    awk '$3 == "<http://lv2plug.in/ns/lv2core#Plugin>" { print substr($1, 2, length($1) - 2) }')

# The VST 2 plug-in's parameters, and the LV2 plug-in's control ports by symbol with the same
# values (Qtractor stores a port's value under the port's index).
vst_params() {
    awk -F '\t' '{ printf "     <param name=\"%s\" index=\"%s\">%s</param>\n", $2, $1, $3 }' \
        <<<"$values"
}
lv2_params() {
    awk -F '\t' 'NR == FNR { value[tolower($2)] = $3; next }
        { split($0, f, " "); name = f[2]; gsub("_", " ", name)
          if ((name in value) && f[3] == "in")
              printf "     <param name=\"%s\" index=\"%s\">%s</param>\n", name, f[1],
                  value[name] }' \
        <(echo "$values") <(turtle_control_ports "$lv2_folder/brakvane.lv2")
}
# The CLAP plug-in's parameters that a user sets, by place (Qtractor leaves the readouts out).
clap_params() {
    awk -F '\t' '!$6 { printf "     <param name=\"%s\" index=\"%s\">%s</param>\n", $3, $1, $4 }' \
        <<<"$clap_table"
}

# A file's bytes from an offset on, compressed as Qt's qCompress does (the length, big-endian, then
# zlib) and in base64, as Qtractor keeps a plug-in's state in a session.
qt_compressed() {  # file, offset
    perl -MCompress::Zlib -MMIME::Base64 -e 'local $/; my $d = substr(<STDIN>, $ARGV[0]);
        print encode_base64(pack("N", length $d) . compress($d), "")' "$2" <"$1"
}
# The plug-in's state as Qtractor saves it beside the parameters when the plug-in keeps its
# programs as a chunk: the bank's chunk (effGetChunk of the bank, as the renderer's .fxb holds it
# after "FBCh"). Nothing for a plug-in whose bank is its parameters ("FxBk").
vst_configs() {
    local bank=$work/state.fxb
    "$render" --plugin "$plugin" "${settings[@]}" --save-bank "$bank" >/dev/null
    [ "$(dd if="$bank" bs=1 skip=8 count=4 status=none)" = FBCh ] || return 0
    printf '     <configs><config key="chunk">%s</config></configs>\n' "$(qt_compressed "$bank" 160)"
}
# The CLAP plug-in's state, as its state extension saves it, under Qtractor's key "state".
clap_configs() {
    local state=$work/state.clap-state
    "$render" --plugin "$clap" "${settings[@]}" --save-preset "$state" >/dev/null
    printf '     <configs><config key="state">%s</config></configs>\n' "$(qt_compressed "$state" 0)"
}

track() {  # name, plug-in element's type, file name, params, configs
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
${5:-}
     <params>
$4
     </params>
    </plugin>
   </plugins>
  </track>
TRACK
}

# The session of one format: one track, its clip from the first frame on, the plug-in on it.
write_session() {  # format
    local plugin_track
    case $1 in
        vst) plugin_track=$(track vst VST2 "$work/calllog.so" "$(vst_params)" "$(vst_configs)") ;;
        lv2) plugin_track=$(track lv2 LV2 "$lv2_uri" "$(lv2_params)") ;;
        clap) plugin_track=$(track clap CLAP "$HOME/.clap/$(basename "$clap")" "$(clap_params)" \
            "$(clap_configs)") ;;
    esac
    cat >"$work/session/$1.qtr" <<SESSION
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="$1">
 <properties>
  <directory>$work/session</directory>
  <sample-rate>44100</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
 </properties>
 <tracks>
$plugin_track
 </tracks>
</session>
SESSION
}

# --- Qtractor ----------------------------------------------------------------------------------
# Qtractor's own settings: no autosave, no splash, no questions at the exit.
mkdir -p "$HOME/.config/rncbc.org"
cat >"$HOME/.config/rncbc.org/Qtractor.conf" <<CONF
[Options]
Display\\ConfirmRemove=false
Display\\ConfirmArchive=false
Audio\\ExportExt=wav
Audio\\ExportFormat=3
[AutoSave]
Enabled=false
[Program]
Version=0.9.31
CONF

# Qtractor restores a plug-in's parameters in the order of a hash table, which Qt seeds afresh in
# each process, so that a user's reopens each take another order. With the seed fixed the order is
# the same every run: LFO Rate before Sync, which resets it (QT_HASH_SEED: any value gives this one
# order in Debian's Qt 5.15).
start_qtractor() {  # session, log
    setsid env LD_PRELOAD="$standin $fixed_rand" QT_HASH_SEED=0 qtractor "$1" </dev/null \
        >"$2" 2>&1 &
    host_pid=$!
}
stop_qtractor() {
    end_started "$host_pid"
    wait "$host_pid" 2>/dev/null || true
    host_pid=""
}
main_window() { window_named "$work/session/.*\\.qtr.* — Qtractor"; }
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

# The editor, opened as a user opens it (a double click on the plug-in in the track's list), as
# the screen shows it against our offscreen drawing of the session's values. The Beat knob is
# drawn at the step in effect (1/8 for the session's 0.61), as the editor draws it after any
# change; the CLAP plug-in gets no change from Qtractor, only its state, which holds 0.61. The
# editor draws once it has its window: the screenshot is taken until it matches.
panel_values() {  # format; "index value" lines
    awk -F '\t' -v raw="$([ "$1" = clap ] && echo 1)" \
        '{ print $1, ($2 == "Beat" && !raw) ? int($3 * 6) / 6 : $3 }' <<<"$values"
}
editor_matches() {  # holder, name
    import -window "$(panel_window "$1")" "$work/$2.qtractor.png" &&
        [ "$(compare -metric AE "$work/$2.qtractor.png" "$work/$2.panel.png" "$work/$2.diff.png" \
            2>&1)" = 0 ]
}
match_editor() {  # holder, name, what the drawing shows, "index value" lines
    local sets=()
    mapfile -t sets < <(awk '{ print "--set"; print $1 "=" $2 }' <<<"$4")
    "$panel" --program 0 "${sets[@]}" "$work/$2.panel.png"
    if wait_for 20 editor_matches "$1" "$2"; then
        echo "  PASS: $2: the editor as Qtractor shows it equals our drawing of $3, every pixel"
    else
        fail "$2: the editor differs from our drawing of $3 in" \
            "$(compare -metric AE "$work/$2.qtractor.png" "$work/$2.panel.png" /dev/null 2>&1)" \
            "pixels (see $work/$2.diff.png)"
    fi
}
editor_holder=""
check_editor() {  # format
    xdotool mousemove --window "$(main_window)" 172 179 click --repeat 2 --delay 80 1
    wait_for 30 has_window_named "filter - $1 — Qtractor" || die "Qtractor opened no editor"
    editor_holder=$(window_named "filter - $1 — Qtractor")
    wait_for 30 test -n "$(panel_window "$editor_holder")" || die "Qtractor's editor holds no panel"
    match_editor "$editor_holder" "$1-editor" "the session's values" "$(panel_values "$1")"
}

# A drag on the Freq knob (index 0, the first place), as XTest's pointer makes it: 40 pixels up
# in the editor's linear knob mode is +0.2, which Freq Alt (index 3 of the drawing's VST 2
# values) follows. The moves reach the editor in order, each one once the
# pointer is there; the editor has taken them all when it shows the new value.
readonly drag_pixels=40
drag_freq() {  # format, "index value" lines the editor shows; prints Freq's value after it
    local panel_id freq
    panel_id=$(panel_window "$editor_holder")
    freq=$(awk -v d="$drag_pixels" '$1 == 0 { printf "%.9g", $2 + d / 200 }' <<<"$2")
    xdotool mousemove --sync --window "$panel_id" 59 78 mousedown 1
    for _ in 1 2 3 4; do xdotool mousemove_relative --sync 0 $((-drag_pixels / 4)); done
    xdotool mouseup 1
    match_editor "$editor_holder" "$1-dragged" "Freq at $freq" \
        "$(awk -v f="$freq" '{ print $1, ($1 == 0 || $1 == 3 ? f : $2) }' <<<"$2")" >&2
    echo "$freq"
}

# The calls that set the plug-in's state, in order, the parameters by index in runs:
# "effSetSampleRate 44100, setParameter 18 14 8 ..., effMainsChanged 1".
restore_calls() {  # call log
    local calls='Open|SetProgram|SetChunk|BeginSetProgram|EndSetProgram|MainsChanged'
    calls+='|SetSampleRate|SetBlockSize'
    sed -n -E "s/^[0-9]+ t[0-9]+ (eff($calls)[^[]*|setParameter [0-9]+).*/\\1/p" "$1" |
        awk '/^setParameter/ {
                 printf "%s%s", run ? " " : (n++ ? ", " : "") "setParameter ", $2; run = 1; next
             }
             { sub(/ +$/, ""); printf "%s%s", n++ ? ", " : "", $0; run = 0 }
             END { print "" }'
}

# --- the checks --------------------------------------------------------------------------------
readonly frames=352800 period=512
start_display
jackd -d dummy -r 44100 -p "$period" >"$work/jackd.log" 2>&1 &
pids+=("$!")
jack_wait -w -t 20 >/dev/null 2>&1 || die "the JACK server did not start"
echo "== Debian's Qtractor $(dpkg-query -W -f '${Version}' qtractor)"

# The values a user sets: the readouts (the LV2 plug-in's output ports) left out.
readouts=$(turtle_control_ports "$lv2_folder/brakvane.lv2" | awk '$3 == "out" { print $2 }')
expected_vst=$(awk -F '\t' 'NR == FNR { readout[$1] = 1; next }
    { name = tolower($2); gsub(" ", "_", name); if (!(name in readout)) print $1, $3 }' \
    <(echo "$readouts") <(echo "$values") | sort -n)
expected_clap=$(awk -F '\t' '!$6 { print $1, $4 }' <<<"$clap_table")


# Qtractor's dialogs, reached from the menus by their keys as a user's keyboard reaches them.
save_as() {  # file
    xdotool windowactivate --sync "$(main_window)" key --clearmodifiers alt+f a
    wait_for 30 has_window_named "Save Session.*" || die "Qtractor showed no dialog to save"
    xdotool windowactivate --sync "$(window_named "Save Session.*")" \
        key --clearmodifiers ctrl+a type --delay 20 "$1"
    xdotool key --clearmodifiers Return
    wait_for 30 test -s "$1" || die "Qtractor did not save the session as $1"
}
exported() { [ "$(soxi -s "$1" 2>/dev/null)" = "$frames" ]; }
# Qtractor ramps its output in over the first period of an export and out over the last one's
# end (its declicking at the transport's start and stop): the two are compared between. Between,
# the VST 2 plug-in's synchronised LFO follows Qtractor's song position, which Qtractor reckons a
# little otherwise than our renderer: within the tolerance.
same_sound() {  # ours, Qtractor's
    sox -V1 "$1" "$1.inner.wav" trim 0 "$((frames - period))s"
    sox -V1 "$2" "$2.inner.wav" trim 0 "$((frames - period))s"
    "$compare" same "$1.inner.wav" "$2.inner.wav" "$period" "$tolerance" 2>&1
}
export_audio() {  # file
    xdotool windowactivate --sync "$(main_window)" key --clearmodifiers alt+t x a
    wait_for 30 has_window_named "Export.*" || die "Qtractor showed no dialog to export"
    local dialog
    dialog=$(window_named "Export.*")
    xdotool windowactivate --sync "$dialog" key --clearmodifiers ctrl+a type --delay 20 "$1"
    xdotool mousemove --window "$dialog" 264 147 click 1
    xdotool key --clearmodifiers Return
    wait_for 120 exported "$1" || die "Qtractor did not export $1"
}

LD_PRELOAD=$fixed_rand "$render" -q --plugin "$plugin" "${settings[@]}" --bits float \
    "$work/session/in.wav" "$work/render.wav"

# A reopen must hold the values of the session it opened: the first one ours, as a session holds
# them from before the plug-in saved its state whole, each later one Qtractor's own. The VST 2
# and the CLAP plug-in's values are read back from the sessions Qtractor saves.
holds_values() { [ "$1" = vst ] || [ "$1" = clap ]; }
opened_values() {  # format, session file; "index value" of the values a user sets
    local expected=$expected_vst
    [ "$1" = clap ] && expected=$expected_clap
    awk 'NR == FNR { keep[$1] = 1; next } ($1 in keep)' <(echo "$expected") \
        <(saved_values "$2" "$1")
}
# The values the editor shows: a CLAP plug-in's by id, over its range.
shown_values() {  # format, "index value" lines
    if [ "$1" = clap ]; then
        awk 'NR == FNR { split($0, f, "\t"); id[f[1]] = f[2]; max[f[1]] = f[5]; next }
            { print id[$1], $2 / max[$1] }' <(echo "$clap_table") <(echo "$2")
    else
        echo "$2"
    fi
}
# Our renderer's playing of such values with the format's own plug-in, set in index order (Sens
# and Sync come before the parameters they overwrite).
render_values() {  # format, "index value" lines, output
    local sets=() binary=$plugin
    [ "$1" = clap ] && binary=$clap
    mapfile -t sets < <(shown_values "$1" "$2" | awk '{ print "--set"; print $1 "=" $2 }')
    LD_PRELOAD=$fixed_rand "$render" -q --plugin "$binary" --program 0 "${sets[@]}" --bits float \
        "$work/session/in.wav" "$3"
}
readonly -A format_name=([vst]="VST 2" [lv2]=LV2 [clap]=CLAP)

for format in ${BRAKVANE_FORMATS:-vst lv2 clap}; do
    write_session "$format"
    session=$work/session/$format.qtr
    for reopen in 1 2 3; do
        log=$work/qtractor-$format-$reopen.log
        reference=$work/render.wav
        if holds_values "$format"; then
            want=$(opened_values "$format" "$session")
            reference=$work/render-$format-$reopen.wav
            render_values "$format" "$want" "$reference"
        fi
        export BRAKVANE_CALLLOG_FILE=$work/calls-$reopen.log
        start_qtractor "$session" "$log"
        wait_for 60 has_window_named "$work/session/.*\\.qtr.* — Qtractor" ||
            die "Qtractor opened no session"
        # The call log writes a call once the next one comes: every value set means all were.
        if [ "$format" = vst ]; then
            wait_for 30 restored "$BRAKVANE_CALLLOG_FILE" ||
                die "Qtractor did not restore the VST 2 plug-in"
        fi
        export_audio "$work/$format-export-$reopen.wav"
        if result=$(same_sound "$reference" "$work/$format-export-$reopen.wav"); then
            echo "  PASS: $format, reopen $reopen: the export sounds as our renderer's ($result)"
        else
            fail "$format, reopen $reopen: the export differs from our renderer's: $result"
        fi
        # After the first export (the plug-in has played the session's values), its editor; then
        # a drag on Freq: the session saved next holds its value, the next reopen plays it.
        [ "$reopen" = 1 ] && check_editor "$format"
        if [ "$reopen" = 1 ] && holds_values "$format"; then
            freq=$(drag_freq "$format" "$(panel_values "$format")")
            # The VST 2 plug-in's Freq Alt (index 3) follows Freq.
            want=$(awk -v f="$freq" -v vst="$([ "$format" = vst ] && echo 1)" \
                '{ print $1, ($1 == 0 || (vst && $1 == 3) ? f : $2) }' <<<"$want")
        fi
        # Saved as a new file: Qtractor saves a session under its name only once it has changed.
        save_as "$work/session/$format-$reopen.qtr"
        stop_qtractor
        session=$work/session/$format-$reopen.qtr
        label=$(xmllint --xpath "string(//track/plugins/plugin/label)" "$session")
        if [ "$label" = filter ]; then
            echo "  PASS: $format, reopen $reopen: Qtractor names the plug-in \"filter\""
        else
            fail "$format, reopen $reopen: Qtractor names the plug-in \"$label\", not \"filter\""
        fi
        holds_values "$format" || continue
        what="every value of the session opened"
        [ "$reopen" = 1 ] && what+=", Freq at the drag's $freq"
        if differences=$(same_values "$want" "$(saved_values "$session" "$format")"); then
            echo "  PASS: reopen $reopen: the ${format_name[$format]} plug-in holds $what"
        else
            fail "reopen $reopen: the ${format_name[$format]} plug-in holds other values than" \
                "$what:$differences"
        fi
        [ "$format" = vst ] &&
            echo "  the VST 2 restore's calls, in order: $(restore_calls "$BRAKVANE_CALLLOG_FILE")"
    done
done
exit $failed
