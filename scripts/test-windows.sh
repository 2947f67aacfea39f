#!/usr/bin/env bash
# The Windows DLLs under wine. Builds both and the 64-bit VST 3 bundle
# (scripts/build-windows.sh), checks their exports and the DLLs they need, renders the reference
# through the Linux plug-in, runs the wine test program against each DLL (and the 64-bit one
# against the bundle too) in a fresh wine prefix of its own width, then the editor's test program
# (the bundle's view too) on a display of its own (Xvfb), and compares each DLL's and the
# bundle's renders with the Linux ones byte for byte, and the bundle's with the 64-bit DLL's.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/build-windows.sh

passed=0
failed=0
count() {  # adds a log's closing "N passed, M failed"; a log without one counts as a failure
  local line
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$1" | tail -n 1 || true)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  passed=$((passed + $(echo "$line" | cut -d' ' -f1)))
  failed=$((failed + $(echo "$line" | cut -d' ' -f3)))
}
check() {  # name, then the command that must succeed
  local name=$1
  shift
  if "$@"; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    failed=$((failed + 1))
  fi
}

# Windows' own DLLs; anything else (the compiler's runtimes, zlib, libpng) must be linked in.
system_dlls='^(kernel32|user32|gdi32|msvcrt|advapi32|shell32|ole32|comctl32|msimg32|uxtheme)\.dll$'
exports_are_entries() {  # the tools' triple, the DLL, the names it must export
  [ "$("$1-objdump" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')" = \
    "$(printf '%s\n' $3 | sort | tr '\n' ' ')" ]
}
needs_only_system_dlls() {
  local dlls
  dlls=$("$1-objdump" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
  echo "     $2 needs: $(echo $dlls)"
  [ -n "$dlls" ] && ! echo "$dlls" | tr 'A-Z' 'a-z' | grep -vqE "$system_dlls"
}
echo "== the DLLs' exports and dependencies"
for build in i686:build-win32 x86_64:build-win64; do
  triple=${build%%:*}-w64-mingw32
  dll=${build#*:}/brakvane.dll
  source "${build#*:}/identity.sh"  # BRAKVANE_VST2_ENTRIES: src/Identity.h's kVst2Entries
  check "$dll exports exactly $BRAKVANE_VST2_ENTRIES" exports_are_entries "$triple" "$dll" \
    "$BRAKVANE_VST2_ENTRIES"
  check "$dll needs only Windows' own DLLs" needs_only_system_dlls "$triple" "$dll"
done
# The VST 3 module's entries are the interface's own.
vst3=build-win64/brakvane.vst3/Contents/x86_64-win/brakvane.vst3
check "$vst3 exports exactly GetPluginFactory InitDll ExitDll" exports_are_entries \
  x86_64-w64-mingw32 "$vst3" "GetPluginFactory InitDll ExitDll"
check "$vst3 needs only Windows' own DLLs" needs_only_system_dlls x86_64-w64-mingw32 "$vst3"

echo "== Linux reference renders"
cmake --preset winref >/dev/null
cmake --build --preset winref -j "$jobs"
rm -rf build-winref/renders
mkdir -p build-winref/renders
build-winref/brakvane_wine_reference render build-winref/brakvane.so build-winref/renders

# The console programs run without a display, the editor's on an X server of its own, started
# by brakvane-on-xvfb on a display number that no other server holds; no wine debug output, no
# Mono or Gecko install.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
on_xvfb=$PWD/build-winref/brakvane-on-xvfb
prefixes=$(mktemp -d)
cleanup() {
  local p server
  for p in "$prefixes"/*/; do
    [ -d "$p" ] || continue
    WINEPREFIX=${p%/} wineserver -k 2>/dev/null || true
    # The prefix's server folder, named by the prefix's device and inode, outlives it otherwise.
    server=$(printf 'server-%x-%x' $(stat -c '%d %i' "$p"))
    for s in "${TMPDIR:-/tmp}"/wine-*/"$server"; do
      [ -d "$s" ] && rm -rf "$s" && rmdir "$(dirname "$s")" 2>/dev/null || true
    done
  done
  rm -rf "$prefixes"
}
trap cleanup EXIT

timings=()
under_wine() {  # label, WINEARCH, build folder, and the folder's VST 3 bundle where it has one
  local label=$1 arch=$2 dir=$3 bundle=${4:-}
  local prefix=$prefixes/$label start status vst3_args=()
  echo "== $label: a fresh $arch wine prefix"
  start=$SECONDS
  WINEPREFIX=$prefix WINEARCH=$arch timeout 300 wineboot --init </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$prefix timeout 120 wineserver -w || true
  local made=$((SECONDS - start))

  echo "== $label: $dir/brakvane_wine_tests.exe under wine"
  start=$SECONDS
  rm -rf "$dir/renders" "$dir/renders-vst3"
  mkdir "$dir/renders"
  if [ -n "$bundle" ]; then
    mkdir "$dir/renders-vst3"
    vst3_args=("$bundle" renders-vst3)
  fi
  status=0
  (cd "$dir" && WINEPREFIX=$prefix timeout 300 wine brakvane_wine_tests.exe brakvane.dll renders \
    "${vst3_args[@]}" </dev/null) >"$dir/wine-tests.raw" 2>&1 || status=$?
  WINEPREFIX=$prefix timeout 120 wineserver -w || true
  tr -d '\r' <"$dir/wine-tests.raw" >"$dir/wine-tests.log"  # a Windows console's line ends
  cat "$dir/wine-tests.log"
  count "$dir/wine-tests.log"
  check "$label: the wine test program exits with status 0 (it gave $status)" [ "$status" -eq 0 ]
  local tests=$((SECONDS - start))

  echo "== $label: $dir/brakvane_wine_editor.exe under wine on a display of its own"
  start=$SECONDS
  status=0
  # The display lasts until the prefix's last wine process has ended.
  (cd "$dir" && WINEPREFIX=$prefix "$on_xvfb" sh -c 'status=0
    timeout 120 wine brakvane_wine_editor.exe brakvane.dll "$@" </dev/null || status=$?
    timeout 120 wineserver -w || true
    exit $status' sh ${bundle:+"$bundle"}) >"$dir/wine-editor.raw" 2>&1 || status=$?
  tr -d '\r' <"$dir/wine-editor.raw" >"$dir/wine-editor.log"
  cat "$dir/wine-editor.log"
  count "$dir/wine-editor.log"
  check "$label: the wine editor program exits with status 0 (it gave $status)" [ "$status" -eq 0 ]
  timings+=("$label: prefix ${made} s, tests ${tests} s, editor $((SECONDS - start)) s")

  echo "== $label: renders against the Linux plug-in's"
  build-winref/brakvane_wine_reference compare build-winref/renders "$dir/renders" "$label" \
    >"$dir/compare.log" 2>&1 || true
  cat "$dir/compare.log"
  count "$dir/compare.log"
  [ -n "$bundle" ] || return 0
  echo "== $label: the VST 3 bundle's renders against the Linux plug-in's and the DLL's"
  build-winref/brakvane_wine_reference compare build-winref/renders "$dir/renders-vst3" \
    "$label VST 3" >"$dir/compare-vst3.log" 2>&1 || true
  cat "$dir/compare-vst3.log"
  count "$dir/compare-vst3.log"
  # On the same C library the two agree on every program, rand's and sin's too.
  build-winref/brakvane_wine_reference same "$dir/renders" "$dir/renders-vst3" \
    "$label VST 3 against the DLL" >"$dir/same-vst3.log" 2>&1 || true
  cat "$dir/same-vst3.log"
  count "$dir/same-vst3.log"
}
under_wine win32 win32 build-win32
under_wine win64 win64 build-win64 brakvane.vst3

echo "== Windows summary"
printf '%s\n' "${timings[@]/#/wine time, }"
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
