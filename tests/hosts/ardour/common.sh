# Sourced by the checks in Debian's Ardour 7 (check.sh, gui-check.sh): their arguments, the
# plug-in's identity, Ardour's programs, a fresh home and the plug-in's install into Ardour.
#
# The identity comes from the environment, as CTest hands it over from cmake/Identity.cmake:
# BRAKVANE_UNIQUE_ID (decimal, as Ardour's cache lists it) and BRAKVANE_LV2_URI.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly unique_id=${BRAKVANE_UNIQUE_ID:?"not set; CTest sets it (ctest --preset ardour)"}
readonly lv2_uri=${BRAKVANE_LV2_URI:?"not set; CTest sets it (ctest --preset ardour)"}
readonly ardour_libs=/usr/lib/ardour7
readonly scanner=$ardour_libs/ardour-vst-scanner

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
    [ -x "$scanner" ] || { echo "$scanner not found: run scripts/install-deps.sh" >&2; exit 1; }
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

source "$here/fpu-flags.sh"
