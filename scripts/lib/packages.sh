# Installing Debian's packages, for the scripts that need some: source this file, then
#   install_packages NAME...      installs those that are missing (as root)
# Names may carry an architecture (wine32:i386); a foreign one is enabled first.

# What the plug-in and brakvane-render build and run with, and nothing more: scripts/demo.sh
# installs these alone (scripts/install-deps.sh adds what the tests need). A library that either
# comes to need belongs here.
demo_packages=(
  build-essential cmake pkg-config
  libsndfile1-dev libsamplerate0-dev libcairo2-dev libfreetype-dev fonts-dejavu-core
  libpng-dev zlib1g-dev libx11-dev
)

packages_lists_fresh=

# Stops the script unless it runs as root; says what to do by hand otherwise.
need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "run this as root, or by hand: $*" >&2
    exit 1
  fi
}

package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Fetches the package lists, once per script; after changing the sources, call
# packages_sources_changed first.
update_package_lists() {
  [ -n "$packages_lists_fresh" ] && return
  need_root "apt-get update"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
  packages_lists_fresh=1
}

packages_sources_changed() { packages_lists_fresh=; }

install_packages() {
  local missing=() p arch
  for p in "$@"; do
    package_installed "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  need_root "apt-get install --no-install-recommends ${missing[*]}"
  echo "installing: ${missing[*]}"
  for p in "${missing[@]}"; do
    [[ $p == *:* ]] || continue
    arch=${p#*:}
    [ "$arch" = "$(dpkg --print-architecture)" ] && continue
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      dpkg --add-architecture "$arch"
      packages_sources_changed
    fi
  done
  update_package_lists
  DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}
