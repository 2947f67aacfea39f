#!/usr/bin/env bash
# cmake --install of a built tree, then the installed renderer, which must find the installed
# plug-in by itself and name every folder it looked in once the plug-in is moved away, and Debian's
# lv2ls and lv2info, which must find the installed LV2 bundle where hosts look. The VST 3 bundle
# must be the build's, in ~/.vst3 or P/lib/vst3, and so must the CLAP plug-in, in ~/.clap or
# P/lib/clap.
#
#   install.sh CMAKE BUILD prefix [DIR]   installs with --prefix DIR (default: a temporary folder)
#   install.sh CMAKE BUILD home           installs with CMake's own prefix, for a temporary HOME
#
# BUILT_LV2_BUNDLE names the bundle in the build tree that the installed one must equal, and
# BUILT_VST3_BUNDLE the VST 3 bundle and BUILT_CLAP_MODULE the CLAP plug-in, where the build makes
# them. In a build for another processor,
# EMULATOR names the program that runs the installed tools.
# Both are staged under DESTDIR, so that nothing lands outside the test's folder even when the
# install goes wrong; the installed files are run from there. The LV2 plug-in's URI comes from the
# build's identity.sh.
set -euo pipefail
: "${BUILT_LV2_BUNDLE:?}"
cmake=$1 build=$2 layout=$3 prefix=${4:-}
source "$build/identity.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tmp=$(realpath "$tmp")  # the renderer sees its own folder with links resolved
root=$tmp/stage
home=$root$tmp/home  # the HOME of the install, as staged: the installed files run with it

fail() { echo "FAIL: $*" >&2; exit 1; }

case $layout in
  prefix)
    prefix=${prefix:-$tmp/prefix}
    args=(--prefix "$prefix")
    vst=$root$prefix/lib/vst vst3=$root$prefix/lib/vst3 clap=$root$prefix/lib/clap
    lv2=$root$prefix/lib/lv2
    bin=$root$prefix/bin
    ;;
  home)
    args=()
    vst=$home/.vst vst3=$home/.vst3 clap=$home/.clap lv2=$home/.lv2 bin=$home/.local/bin
    ;;
  *) fail "unknown layout $layout" ;;
esac
DESTDIR=$root HOME=$tmp/home "$cmake" --install "$build" "${args[@]}" >"$tmp/install.log" ||
  { cat "$tmp/install.log"; fail "cmake --install ${args[*]}"; }
mkdir -p "$home"

# Exactly the plug-ins and the tools, nowhere else; the bundles as the build assembled them.
bundle=$lv2/brakvane.lv2
bundle_files=(brakvane_lv2.so brakvane_lv2_ui.so brakvane.ttl manifest.ttl presets.ttl)
vst3_bundle=$vst3/brakvane.vst3
vst3_files=()
if [ -n "${BUILT_VST3_BUNDLE:-}" ]; then
  mapfile -t vst3_files < <(cd "$BUILT_VST3_BUNDLE" && find . -type f | sed 's|^\./||')
  [ ${#vst3_files[@]} -gt 0 ] || fail "the build's $BUILT_VST3_BUNDLE holds no file"
fi
clap_files=()
[ -z "${BUILT_CLAP_MODULE:-}" ] || clap_files=("$clap/brakvane.clap")
expected=$(printf '%s\n' "$vst/brakvane.so" "$bin/brakvane-panel" "$bin/brakvane-render" \
  "$bin/brakvane-torture" "${bundle_files[@]/#/$bundle/}" "${vst3_files[@]/#/$vst3_bundle/}" \
  "${clap_files[@]}" | sort)
installed=$(find "$root" -type f | sort)
[ "$installed" = "$expected" ] ||
  fail "installed files differ; expected:"$'\n'"$expected"$'\n'"installed:"$'\n'"$installed"
for tool in brakvane-panel brakvane-render brakvane-torture; do
  [ -x "$bin/$tool" ] || fail "$bin/$tool is not executable"
done
for file in "${bundle_files[@]}"; do
  cmp -s "$BUILT_LV2_BUNDLE/$file" "$bundle/$file" ||
    fail "$bundle/$file is not the build's $BUILT_LV2_BUNDLE/$file"
done
for file in "${vst3_files[@]}"; do
  cmp -s "$BUILT_VST3_BUNDLE/$file" "$vst3_bundle/$file" ||
    fail "$vst3_bundle/$file is not the build's $BUILT_VST3_BUNDLE/$file"
  [ "${file##*.}" != so ] || [ -x "$vst3_bundle/$file" ] ||
    fail "$vst3_bundle/$file is not executable"
done
[ ${#vst3_files[@]} -eq 0 ] || echo "$layout: the VST 3 bundle in $vst3"
if [ ${#clap_files[@]} -gt 0 ]; then
  cmp -s "$BUILT_CLAP_MODULE" "$clap/brakvane.clap" ||
    fail "$clap/brakvane.clap is not the build's $BUILT_CLAP_MODULE"
  [ -x "$clap/brakvane.clap" ] || fail "$clap/brakvane.clap is not executable"
  echo "$layout: the CLAP plug-in in $clap"
fi

# Hosts find the bundle in ~/.lv2 by themselves, in any other folder through LV2_PATH.
lv2_env=(env -u LV2_PATH HOME="$home")
[ "$layout" = home ] || lv2_env+=(LV2_PATH="$lv2")
system_bundle=
for system in /usr/local/lib/lv2/brakvane.lv2 /usr/lib/lv2/brakvane.lv2; do
  [ -e "$system" ] && system_bundle=$system
done
if [ -n "$system_bundle" ] && [ "$layout" = home ]; then
  echo "$system_bundle is installed on this machine: not asking lv2ls for the user's bundle"
else
  "${lv2_env[@]}" lv2ls >"$tmp/lv2ls.out" || fail "lv2ls did not run"
  grep -qxF "$BRAKVANE_LV2_URI" "$tmp/lv2ls.out" ||
    { cat "$tmp/lv2ls.out"; fail "lv2ls does not list $BRAKVANE_LV2_URI"; }
  "${lv2_env[@]}" lv2info "$BRAKVANE_LV2_URI" >"$tmp/lv2info.out" || fail "lv2info did not run"
  [ "$(awk '$1 == "Binary:" { print $2; exit }' "$tmp/lv2info.out")" = "file://$bundle/brakvane_lv2.so" ] ||
    { cat "$tmp/lv2info.out"; fail "lv2info does not find the plug-in in $bundle"; }
  echo "$layout: lv2ls and lv2info find $BRAKVANE_LV2_URI in $bundle"
fi

render() {  # runs the installed renderer in a plain environment of the test's own
  env -u LXVST_PATH HOME="$home" XDG_STATE_HOME="$tmp/state" ${EMULATOR:+"$EMULATOR"} \
    "$bin/brakvane-render" "$@"
}

render --list >"$tmp/list.out" 2>"$tmp/list.err" ||
  { cat "$tmp/list.err"; fail "the installed renderer did not run"; }
grep -qxF "Plug-in     $vst/brakvane.so" "$tmp/list.out" ||
  { cat "$tmp/list.out"; fail "the installed renderer did not load $vst/brakvane.so"; }
echo "$layout: $bin/brakvane-render loads $vst/brakvane.so"

for system in /usr/local/lib/vst/brakvane.so /usr/lib/vst/brakvane.so; do
  if [ -e "$system" ]; then
    echo "$system is installed on this machine: not moving the plug-in away"
    exit 0
  fi
done
mv "$vst/brakvane.so" "$tmp/moved.so"
status=0
render --list >"$tmp/list.out" 2>"$tmp/list.err" || status=$?
[ "$status" -eq 5 ] || { cat "$tmp/list.err"; fail "exit status $status without the plug-in, not 5"; }
expected_err="brakvane-render: no brakvane.so found (give its path with --plugin); looked in:"
for folder in "$bin" "$(dirname "$bin")/lib/vst" "$home/.vst" /usr/local/lib/vst /usr/lib/vst; do
  expected_err+=$'\n'"  $folder"
done
[ "$(cat "$tmp/list.err")" = "$expected_err" ] ||
  fail "message without the plug-in:"$'\n'"$(cat "$tmp/list.err")"$'\n'"expected:"$'\n'"$expected_err"
echo "$layout: without it, the renderer names every folder it looked in"
