# Sourced by the checks in Debian's Ardour 7 (check.sh, gui-check.sh): their arguments, the
# plug-in's identity, Ardour's programs, a fresh home and the plug-in's install into Ardour.
#
# The identity comes from the environment, as CTest hands it over from src/Identity.h:
# BRAKVANE_UNIQUE_ID (decimal, as Ardour's cache lists it), BRAKVANE_LV2_URI and
# BRAKVANE_VST3_UID (the VST 3 processor's class id, 32 hexadecimal digits as Ardour's cache and
# sessions write it).

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly unique_id=${BRAKVANE_UNIQUE_ID:?"not set; CTest sets it (ctest --preset ardour)"}
readonly lv2_uri=${BRAKVANE_LV2_URI:?"not set; CTest sets it (ctest --preset ardour)"}
readonly vst3_uid=${BRAKVANE_VST3_UID:?"not set; CTest sets it (ctest --preset ardour)"}
readonly ardour_libs=/usr/lib/ardour7
readonly scanner=$ardour_libs/ardour-vst-scanner
readonly vst3_scanner=$ardour_libs/ardour-vst3-scanner

# The script's arguments, each made an absolute path in the variable named before its colon;
# the usage, and exit status 2, unless there are exactly as many.
#   arguments plugin:PLUGIN.so lv2_folder:LV2-FOLDER -- "$@"
arguments() {
    local names=() usage="" name
    while [ "$1" != -- ]; do
        names+=("${1%%:*}")
        usage+=" ${1#*:}"
        shift
    done
    shift
    if [ $# -ne ${#names[@]} ]; then
        echo "usage: $0$usage" >&2
        exit 2
    fi
    for name in "${names[@]}"; do
        printf -v "$name" '%s' "$(realpath "$1")"
        shift
    done
}

# The folder for LV2_PATH must hold our bundle.
need_bundle() {  # folder
    [ -f "$1/brakvane.lv2/manifest.ttl" ] || { echo "no brakvane.lv2 in $1" >&2; exit 2; }
}

# Ardour's scanner and the programs named, all installed by scripts/install-deps.sh.
need_programs() {  # program...
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$tool not found: run scripts/install-deps.sh" >&2; exit 1; }
    done
    for tool in "$scanner" "$vst3_scanner"; do
        [ -x "$tool" ] || { echo "$tool not found: run scripts/install-deps.sh" >&2; exit 1; }
    done
}

# What Debian's wrapper scripts (ardour7, ardour7-export) set before they start Ardour's binaries,
# for the checks that start one under a debugger.
ardour_env() {
    export GTK_PATH=/etc/ardour7:$ardour_libs LD_LIBRARY_PATH=$ardour_libs
    export ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7
    export ARDOUR_DLL_PATH=$ardour_libs VAMP_PATH=$ardour_libs/vamp UBUNTU_MENUPROXY=""
}

# A fresh home: Ardour's configuration and its plug-in cache, and the plug-in's dump file.
fresh_home() {  # folder
    export HOME=$1/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_STATE_HOME=$HOME/.local/state
    mkdir -p "$HOME"
}

# Ardour trusts a cache entry only if the plug-in file is older, in whole seconds, than the
# entry; a file as new as the scan is silently left out. Each binary gets a folder of its own
# (LXVST_PATH), dated back.
install_plugin() {  # binary, folder
    mkdir -p "$2"
    cp "$1" "$2/"
    touch -d '-10 minutes' "$2/$(basename "$1")"
    LD_LIBRARY_PATH=$ardour_libs "$scanner" -v -f "$2/$(basename "$1")" >"$2.scan" 2>&1 ||
        { cat "$2.scan"; echo "the scanner failed on $1" >&2; exit 1; }
    grep -q "id=\"$unique_id\"" "$2.scan" ||
        { cat "$2.scan"; echo "the scanner did not list $unique_id for $1" >&2; exit 1; }
}

# The VST 3 bundle where Ardour looks for VST 3 plug-ins in every home, ~/.vst3 (beside
# /usr/local/lib/vst3, /usr/lib/vst3 and the folders of its plugin-path-vst3 option, or of
# VST3_PATH on its first start), scanned by Ardour's VST 3 scanner into Ardour's cache, which must
# list the processor's class id for the module. The cache is trusted, as VST 2's, only while the
# module is older than it in whole seconds: every file of the bundle is dated back.
install_vst3() {  # bundle
    local bundle=$HOME/.vst3/$(basename "$1") log=$HOME/vst3.scan cache
    mkdir -p "$HOME/.vst3"
    cp -r "$1" "$HOME/.vst3/"
    find "$bundle" -exec touch -h -d '-10 minutes' {} +
    LD_LIBRARY_PATH=$ardour_libs "$vst3_scanner" -v -f "$bundle" >"$log" 2>&1 ||
        { cat "$log"; echo "Ardour's VST 3 scanner refused $bundle" >&2; exit 1; }
    local module=$bundle/Contents/$(uname -m)-linux/$(basename "$1" .vst3).so
    cache=$(grep -l -F "module=\"$module\"" "$XDG_CACHE_HOME"/ardour7/vst/*.v3i 2>/dev/null || true)
    [ -n "$cache" ] && grep -q "uid=\"$vst3_uid\"" "$cache" ||
        { cat "$log"; echo "Ardour's VST 3 cache lists no $vst3_uid for $module" >&2; exit 1; }
    vst3_name=$(sed -n 's/.*<VST3Info [^>]*name="\([^"]*\)".*/\1/p' "$cache")
    vst3_vendor=$(sed -n 's/.*<VST3Info [^>]*vendor="\([^"]*\)".*/\1/p' "$cache")
    echo "  Ardour's VST 3 scanner accepts $(basename "$1") in ~/.vst3: class $vst3_uid," \
        "\"$vst3_name\" by $vst3_vendor, $(sed -n 's/.*<VST3Info [^>]*category="\([^"]*\)".*/\1/p' "$cache")"
}

# Our programs as preset files of the VST 3 plug-in, each its state after the program's choice
# (brakvane-render --save-preset), where Ardour looks for a user's: in ~/.vst3/presets/VENDOR/NAME
# (after install_vst3), as program-NN.vstpreset. Ardour lists one as "VST3-S:<class id>:program-NN"
# and loads it as the plug-in's state, without the program change that hangs Ardour 7.3 (check.sh
# 0).
install_vst3_programs() {  # render tool, bundle, program...
    local render=$1 bundle=$2 folder=$HOME/.vst3/presets/$vst3_vendor/$vst3_name number
    shift 2
    mkdir -p "$folder"
    for number in "$@"; do
        "$render" --plugin "$bundle" --program "$number" \
            --save-preset "$folder/$(printf 'program-%02d' "$number").vstpreset" >/dev/null
    done
}

# Whether two values lie within 1e-6 of each other.
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 1e-6 && d > -1e-6) }'; }

source "$here/fpu-flags.sh"
