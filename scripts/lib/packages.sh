# Installing Debian's packages, for the scripts that need some: source this file, then
#   install_packages NAME...      installs those that are missing (as root)
# Names may carry an architecture (wine32:i386); a foreign one is enabled first.
#
# Every script's packages are named here, one list each, so that scripts/test-new-machine.sh can
# ask a new Debian root's apt for all of them: a list added later is named NAME_packages.

# What the demo builds, installs and runs with, and nothing more: the plug-ins, the renderer, the
# panel and the torture tool (everything `cmake --install` installs), configured without the tests
# and the benchmark. scripts/demo.sh installs these alone; a library that one of them comes to
# need belongs here. lv2-dev has the LV2 headers, liblilv-dev the library that brakvane-torture
# reads LV2 bundles with.
demo_packages=(
  build-essential cmake pkg-config
  libsndfile1-dev libsamplerate0-dev libcairo2-dev libfreetype-dev fonts-dejavu-core
  libpng-dev zlib1g-dev libx11-dev
  lv2-dev liblilv-dev
)

# What the tests, the benchmark and the checks need beyond the demo's (scripts/install-deps.sh).
# LV2: lv2-dev has lv2_validate, which runs sordi's sord_validate; lilv-utils has lv2ls, lv2info,
# lv2apply and lv2bench. jalv plays the plug-in on a JACK server (jackd2) beside the tests' own
# JACK client (libjack-jackd2-dev); calf-plugins has LV2 effects that lv2bench times beside ours.
# The LV2 UI in jalv: jalv.gtk3 embeds X11 UIs through suil's X11-in-GTK 3 module
# (libsuil-0-0's suil-0/libsuil_x11_in_gtk3.so), on jackd2's dummy backend, with openbox as the
# window manager; the screenshots come from imagemagick's import, the window trees from
# x11-utils' xwininfo. mmdebstrap makes the new Debian root of scripts/test-new-machine.sh.
test_packages=(
  binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  libxtst-dev libxres-dev xvfb sox
  clang libclang-rt-14-dev clang-format
  zam-plugins
  ardour
  lilv-utils sordi
  jalv libsuil-0-0 jackd2 libjack-jackd2-dev calf-plugins
  openbox xdotool imagemagick x11-utils xrestop gdb
  mmdebstrap
)

# The checks in Debian's other hosts (scripts/hosts-check.sh): the hosts themselves, beside the
# tests' packages (the virtual display, openbox, xdotool, imagemagick, JACK and gdb among them).
# libasound2-dev builds the stand-in for the ALSA sequencer that Qtractor and MusE are given;
# libxml2-utils' xmllint reads the sessions Qtractor saves.
hosts_packages=(
  ecasound audacity qtractor muse
  libasound2-dev libxml2-utils
)

# The Windows cross-build (scripts/build-windows.sh): wine, wine32 and xvfb only run the tests
# (scripts/test-windows.sh); dpkg-dev unpacks libpng's source.
windows_packages=(
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev
  wine wine32:i386 wine64 xvfb
  dpkg-dev cmake make
)

# The aarch64 cross-build (scripts/build-arm64.sh). libc6:arm64 comes with the -dev packages: qemu
# runs the programs against these libraries. X11's and XTest's for the editor and its tests,
# libsndfile's, libsamplerate's and cairo's for the renderer, LV2's headers (and lv2.pc) for the
# LV2 plug-in and lilv for its tests.
arm64_packages=(
  g++-aarch64-linux-gnu qemu-user-static cmake make pkg-config
  libpng-dev:arm64 zlib1g-dev:arm64 libx11-dev:arm64 libxtst-dev:arm64 libxres-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64
  libsndfile1-dev:arm64 libsamplerate0-dev:arm64 libcairo2-dev:arm64 libfreetype-dev:arm64
  lv2-dev:arm64 liblilv-dev:arm64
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
