#!/usr/bin/env bash
# Cross-builds the plug-ins for 64-bit ARM Linux with Debian's aarch64 compiler: build-arm64/
# brakvane.so, the LV2 bundle build-arm64/bundles/brakvane.lv2, the VST 3 bundle
# build-arm64/brakvane.vst3 (Contents/aarch64-linux/brakvane.so), the CLAP plug-in
# build-arm64/brakvane.clap, and the tests and tools that
# run them under qemu-user (scripts/test-arm64.sh). As root it first installs what it needs: the
# compiler, qemu, and the arm64 -dev packages of the libraries beside the build machine's own
# (dpkg's multiarch: arm64_packages in lib/packages.sh); and it unpacks the arm64 lv2apply into
# build-arm64/lilv-utils/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

# lilv-utils is for one architecture at a time (not Multi-Arch: same), so the arm64 lv2apply that
# the tests run under qemu is unpacked from its package into the build folder, beside the build
# machine's own, which it runs against arm64's liblilv. The same version as the build machine's
# lilv-utils where that is installed, since both render the same files to be compared.
unpack_arm64_lilv_utils() {
  local dir=build-arm64/lilv-utils want package deb
  want=$(dpkg-query -W -f='${Version}' lilv-utils 2>/dev/null || true)
  if [ -x "$dir/usr/bin/lv2apply" ] && [ -n "$(cat "$dir/version" 2>/dev/null)" ] &&
    { [ -z "$want" ] || [ "$(cat "$dir/version")" = "$want" ]; }; then
    return
  fi
  package=lilv-utils:arm64${want:+=$want}
  tmp=$(mktemp -d)  # global: the trap runs after the function has returned
  trap 'rm -rf "$tmp"' EXIT
  # As root apt fetches as the user _apt, which must be able to write the folder.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$tmp"; fi
  if ! (cd "$tmp" && apt-get download -qq "$package" 2>/dev/null); then
    update_package_lists  # no arm64 lists yet, or older ones than the installed packages
    (cd "$tmp" && apt-get download -qq "$package")
  fi
  deb=$(find "$tmp" -name 'lilv-utils_*_arm64.deb')
  rm -rf "$dir"
  mkdir -p "$dir"
  dpkg-deb -x "$deb" "$dir"
  dpkg-deb -f "$deb" Version >"$dir/version"
  echo "unpacked lilv-utils:arm64 $(cat "$dir/version") into $dir"
}

install_packages "${arm64_packages[@]}"
cmake --preset arm64 >/dev/null
unpack_arm64_lilv_utils
cmake --build --preset arm64 -j "$(nproc)"
echo "built build-arm64/brakvane.so, build-arm64/bundles/brakvane.lv2, build-arm64/brakvane.vst3"\
  "and build-arm64/brakvane.clap"
