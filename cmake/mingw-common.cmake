# Cross-building the Windows DLL with Debian's mingw-w64 compilers, and the libpng it links
# (scripts/build-windows.sh). The including toolchain file sets MINGW_TRIPLE first, and
# MINGW_ARCH_FLAGS where the target's code generation needs flags of its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_FLAGS_INIT "${MINGW_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${MINGW_ARCH_FLAGS}")

# The posix thread model: the win32 one of this compiler has no std::mutex, which the host
# library uses. Its winpthreads is linked statically like the rest.
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# Headers and libraries of the target only; the build machine's tools.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would otherwise answer with the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${MINGW_TRIPLE}/lib/pkgconfig)

# The C and C++ runtimes go into each binary, so a DLL needs only the system's own DLLs.
set(MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${MINGW_STATIC_RUNTIME}")
# zlib too, where a library needs it (libpng): its static archive, not the import library.
set(ZLIB_USE_STATIC_LIBS ON)
