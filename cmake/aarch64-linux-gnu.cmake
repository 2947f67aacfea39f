# 64-bit ARM Linux with Debian's cross compiler (scripts/build-arm64.sh): cmake --preset arm64, or
# -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake. The target's libraries are Debian's arm64
# packages beside the build machine's own (multiarch), and its programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The target's libraries only, under /usr/lib/aarch64-linux-gnu; the build machine's tools.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would otherwise answer with the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Tests and tools run under the emulator; the dynamic loader and the libraries are the multiarch
# ones in /lib/aarch64-linux-gnu, where qemu finds them without a prefix of its own.
find_program(AARCH64_EMULATOR NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${AARCH64_EMULATOR})
