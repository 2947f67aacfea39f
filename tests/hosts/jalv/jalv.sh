#!/usr/bin/env bash
# jalv, Debian's console LV2 host, runs the plug-in in real time on a JACK server of the test's own
# (the dummy backend, 48000 Hz, 256 frames): it loads a preset found by its name in jalv's own
# list of presets, then the probe feeds noise into the plug-in and hears it for SECONDS. Passes
# when jalv took the preset's values, the plug-in sounded in every cycle, and neither JACK's xrun
# notification (counted by the probe) nor the server's log reports an xrun.
#
#   jalv.sh PROBE LV2_PATH URI PRESET SECONDS [PRELOAD]
#
# PRELOAD: the sanitizers' runtimes, which jalv needs loaded ahead of a sanitised plug-in.
set -euo pipefail
probe=$1 lv2_path=$2 uri=$3 preset=$4 seconds=$5 preload=${6:-}
rate=48000 block=256

# jalv with the plug-in. Under the sanitizers, without leak checks: jalv 1.6.6 and lilv leave
# their own memory at exit, and the plug-in's leaks are the business of lv2_plugin_tests.
jalv=(env LV2_PATH="$lv2_path" LD_PRELOAD="$preload"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" jalv)

tmp=$(mktemp -d)
jackd_pid= jalv_pid=
stop() {  # PID: ends what `timeout` runs (it passes the signal on) and waits for it
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  exec 3>&- || true
  stop "$jalv_pid"
  stop "$jackd_pid"
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in jackd presets jalv; do
    [ -e "$tmp/$log.log" ] && { echo "--- $log:"; cat "$tmp/$log.log"; } >&2
  done
  exit 1
}
waitfor() {  # SECONDS COMMAND...: until COMMAND succeeds, or fails after SECONDS
  local tries=$(($1 * 10))
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# A server no one else uses, never started behind our back; the plug-in's dump file stays here.
export JACK_DEFAULT_SERVER=brakvane-jalv-$$ JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
export HOME=$tmp XDG_STATE_HOME=$tmp/state

timeout -k 5 $((seconds + 120)) jackd -d dummy -r $rate -p $block >"$tmp/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -w -t 20 >/dev/null 2>&1 || fail "the JACK server did not start"

# The preset's URI from its name, as jalv lists the presets ("URI (NAME)") and leaves at the end
# of its input. jalv's output reaches a file only when it exits.
echo presets | timeout -k 5 60 "${jalv[@]}" -n brakvane_presets -x "$uri" >"$tmp/presets.log" 2>&1 ||
  fail "jalv did not list presets"
preset_uri=$(sed -nE 's/^(> )?([^ ]+) \((.*)\)$/\3\t\2/p' "$tmp/presets.log" |
  awk -F '\t' -v name="$preset" '$1 == name { print $2; exit }')
[ -n "$preset_uri" ] || { cat "$tmp/presets.log" >&2; fail "jalv lists no preset $preset"; }

# What the bundle says the preset sets, as jalv prints controls: "symbol = value".
expected=$(sordi "$lv2_path/brakvane.lv2/presets.ttl" | awk -v preset="<$preset_uri>" '
  $1 == preset && $2 == "<http://lv2plug.in/ns/lv2core#port>" { port[$3] = 1 }
  $2 == "<http://lv2plug.in/ns/lv2core#symbol>" { split($3, s, "\""); symbol[$1] = s[2] }
  $2 == "<http://lv2plug.in/ns/ext/presets#value>" { split($3, v, "\""); value[$1] = v[2] }
  END { for (p in port) printf "%s = %f\n", symbol[p], value[p] }' | sort)
[ -n "$expected" ] || fail "no values for $preset_uri in the bundle"

# jalv reads its commands as soon as it runs: the preset comes first, then the probe listens.
# jalv 1.6.6 reads the presets' values only while it lists them (a preset named before that is
# taken without a word and changes nothing), so the presets are listed first, as at its prompt.
mkfifo "$tmp/commands"
timeout -k 5 $((seconds + 100)) "${jalv[@]}" -n brakvane -x "$uri" <"$tmp/commands" >"$tmp/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$tmp/commands"
printf 'presets\npreset %s\n' "$preset_uri" >&3
has_port() { jack_lsp 2>/dev/null | grep -qxF "$1"; }
waitfor 20 has_port brakvane:out_r || fail "jalv did not register the plug-in's ports"

timeout -k 5 $((seconds + 60)) "$probe" "$seconds" --feed brakvane:in_l brakvane:in_r \
  --hear brakvane:out_l brakvane:out_r >"$tmp/probe.out" || fail "the probe did not run"
value() { sed -n "s/^$1=//p" "$tmp/probe.out"; }
[ "$(value rate)" = $rate ] && [ "$(value block)" = $block ] ||
  fail "the server runs at $(value rate) Hz, $(value block) frames"
cycles=$(value cycles) least=$((seconds * rate / block * 95 / 100))
[ "$cycles" -ge "$least" ] || fail "$cycles cycles of sound in $seconds s, fewer than $least"
[ "$(value silent)" = 0 ] || fail "$(value silent) of $cycles cycles silent"
[ "$(value xruns)" = 0 ] || fail "JACK notified $(value xruns) xruns"

exec 3>&-
status=0
wait "$jalv_pid" || status=$?
jalv_pid=
[ "$status" = 0 ] || fail "jalv exited with status $status"

# jalv prints every control after applying a preset: the last run of "symbol = value" lines must
# hold each of the preset's.
controls=$(sed -E 's/^> //' "$tmp/jalv.log" | awk '
  /^[a-z_0-9]+ = / { if (!run) n = 0; run = 1; last[++n] = $0; next }
  { run = 0 }
  END { for (i = 1; i <= n; i++) print last[i] }' | sort)
missing=$(comm -23 <(echo "$expected") <(echo "$controls"))
[ -z "$missing" ] ||
  fail "jalv's controls after the preset:"$'\n'"$controls"$'\n'"not as it sets them:"$'\n'"$missing"

stop "$jackd_pid"
jackd_pid=
if grep -qi xrun "$tmp/jackd.log"; then fail "the server reports an xrun"; fi
grep -qi "real-time scheduling" "$tmp/jackd.log" && mode="without real-time scheduling" ||
  mode="in real time"
echo "jalv took $preset ($preset_uri) and played for $seconds s $mode: $cycles cycles of sound," \
  "no xrun"
