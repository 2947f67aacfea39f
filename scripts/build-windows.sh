#!/usr/bin/env bash
# Cross-builds the Windows plug-in with mingw-w64: build-win32/brakvane.dll for 32-bit hosts and
# build-win64/brakvane.dll for 64-bit hosts, each with its wine test program beside it, the
# VST 3 bundle build-win64/brakvane.vst3 (Contents/x86_64-win/brakvane.vst3) and the CLAP plug-in
# build-win64/brakvane.clap (a DLL; both formats are 64-bit only). libpng is built first for each
# target from Debian's own source package, into the build folder. As root it installs what it
# needs from Debian's packages (windows_packages in lib/packages.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
root=$PWD
jobs=$(nproc)

# apt-get source needs deb-src entries: the same archives as the binary entries.
ensure_source_entries() {
  apt-cache showsrc libpng1.6 2>/dev/null | grep -q '^Package:' && return
  need_root "add deb-src entries for Debian to /etc/apt/sources.list.d/"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >/etc/apt/sources.list.d/debian-src.sources
  elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/debian-src.list
  else
    echo "no Debian entries in /etc/apt to mirror as deb-src" >&2
    exit 1
  fi
  packages_sources_changed
  update_package_lists
}

# Unpacks Debian's libpng source (with Debian's patches) into dir/source.
fetch_libpng() {
  local dir=$1 version
  [ -f "$dir/source/CMakeLists.txt" ] && return
  rm -rf "$dir/download" "$dir/source"
  mkdir -p "$dir/download"
  # Newest first; a mirror may not have the newest upload's source yet, the one before it then.
  for version in $(apt-cache showsrc libpng1.6 | sed -n 's/^Version: //p' | sort -ruV); do
    if (cd "$dir/download" && apt-get source -qq "libpng1.6=$version" </dev/null >fetch.log 2>&1)
    then
      mv "$dir/download"/libpng1.6-*/ "$dir/source"
      echo "libpng $version from Debian's source package"
      return
    fi
    find "$dir/download" -mindepth 1 -not -name fetch.log -delete
  done
  echo "apt-get source libpng1.6 failed:" >&2
  cat "$dir/download/fetch.log" >&2
  exit 1
}

# A static libpng for the target, against Debian's mingw zlib, installed into dir/prefix. It is
# built with the DLL's toolchain file: the same compiler, flags and static zlib. Its own build
# type, and no SIMD filters, as libpng's configure script builds it by default.
build_libpng() {
  local toolchain=$1 dir=$2
  [ -f "$dir/prefix/lib/libpng16.a" ] && return
  fetch_libpng "$dir"
  rm -rf "$dir/build" "$dir/prefix"
  if ! (cmake -S "$dir/source" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dir/prefix" \
          -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
          -DPNG_HARDWARE_OPTIMIZATIONS=OFF >"$dir/configure.log" 2>&1 &&
        cmake --build "$dir/build" -j "$jobs" --target install >"$dir/build.log" 2>&1); then
    echo "libpng with $toolchain failed; the logs are in $dir" >&2
    tail -n 30 "$dir/configure.log" "$dir/build.log" >&2 2>/dev/null || true
    exit 1
  fi
}

# The preset (CMakePresets.json) names the folder and the toolchain file, and finds libpng in
# the folder's libpng/prefix.
build_dll() {  # architecture (i686, x86_64), preset
  local arch=$1 preset=$2
  local dir=$root/build-$preset toolchain=$root/cmake/mingw-$arch.cmake
  echo "== $arch-w64-mingw32: libpng"
  build_libpng "$toolchain" "$dir/libpng"
  echo "== $arch-w64-mingw32: brakvane.dll"
  cmake --preset "$preset" >"$dir/configure.log" || { cat "$dir/configure.log"; exit 1; }
  cmake --build --preset "$preset" -j "$jobs"
  echo "built $dir/brakvane.dll"
  if [ "$arch" = x86_64 ]; then
    local vst3=$dir/brakvane.vst3/Contents/x86_64-win/brakvane.vst3
    [ -f "$vst3" ] || { echo "no VST 3 bundle: $vst3 is missing" >&2; exit 1; }
    echo "built $dir/brakvane.vst3"
    [ -f "$dir/brakvane.clap" ] ||
      { echo "no CLAP plug-in: $dir/brakvane.clap is missing" >&2; exit 1; }
    echo "built $dir/brakvane.clap"
  fi
}

install_packages "${windows_packages[@]}"
ensure_source_entries
build_dll i686 win32
build_dll x86_64 win64
