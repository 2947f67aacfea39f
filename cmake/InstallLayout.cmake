# What `cmake --install` puts where. With no prefix given, neither when configuring nor with
# --prefix, it is one user's install: the VST 2 plug-in into ~/.vst, the VST 3 bundle into ~/.vst3,
# the CLAP plug-in into ~/.clap and the LV2 bundle into ~/.lv2, where hosts look for them, and the
# tools into ~/.local/bin. With a prefix P: P/lib/vst, P/lib/vst3, P/lib/clap, P/lib/lv2 and P/bin. --prefix is known only when installing, so
# the choice is made by the install script itself, once for every component.
if(WIN32)  # the DLL is copied by hand into the host's plug-in folder
  return()
endif()

# CMake says that it chose the prefix itself only on the first configure run: remember it, and
# forget it once another prefix is set. In a build folder configured before this was remembered
# (it has a cache already, but no record), CMake's default counts as chosen by CMake.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT OR
   (NOT DEFINED BRAKVANE_DEFAULT_PREFIX AND EXISTS "${CMAKE_BINARY_DIR}/CMakeCache.txt" AND
    CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"))
  set(BRAKVANE_DEFAULT_PREFIX "${CMAKE_INSTALL_PREFIX}" CACHE INTERNAL
    "The install prefix that CMake chose itself")
elseif(NOT CMAKE_INSTALL_PREFIX STREQUAL "${BRAKVANE_DEFAULT_PREFIX}")
  set(BRAKVANE_DEFAULT_PREFIX "" CACHE INTERNAL "The install prefix that CMake chose itself")
endif()

install(CODE "set(brakvane_default_prefix \"${BRAKVANE_DEFAULT_PREFIX}\")" ALL_COMPONENTS)
install(CODE [[
  cmake_policy(PUSH)
  cmake_policy(VERSION 3.16)  # the install script itself runs with none set
  # Still CMake's own prefix, and none given to this run (cmake --install --prefix hands it over
  # as -DCMAKE_INSTALL_PREFIX=, which the script sees among its arguments).
  set(brakvane_user_install FALSE)
  if(NOT brakvane_default_prefix STREQUAL "" AND
     CMAKE_INSTALL_PREFIX STREQUAL brakvane_default_prefix)
    set(brakvane_user_install TRUE)
    if(DEFINED CMAKE_ARGC)
      foreach(i RANGE ${CMAKE_ARGC})
        if("${CMAKE_ARGV${i}}" MATCHES "^(-D)?CMAKE_INSTALL_PREFIX(:[A-Z]+)?=")
          set(brakvane_user_install FALSE)
        endif()
      endforeach()
    endif()
  endif()
  if(brakvane_user_install)
    if("$ENV{HOME}" STREQUAL "")
      message(FATAL_ERROR "HOME is not set: give the install a prefix (--prefix)")
    endif()
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}")
    set(brakvane_vst_dir .vst)
    set(brakvane_vst3_dir .vst3)
    set(brakvane_clap_dir .clap)
    set(brakvane_lv2_dir .lv2)
    set(brakvane_bin_dir .local/bin)
  else()
    set(brakvane_vst_dir lib/vst)
    set(brakvane_vst3_dir lib/vst3)
    set(brakvane_clap_dir lib/clap)
    set(brakvane_lv2_dir lib/lv2)
    set(brakvane_bin_dir bin)
  endif()
  cmake_policy(POP)
]] ALL_COMPONENTS)

# Each install rule goes through one of these two, naming the targets that build what it installs:
# the target `installable` builds exactly those (scripts/demo.sh), so that `cmake --install`
# straight after it finds every file. A plug-in format added later installs through here too.
# KIND names the destination that the install script chose above (brakvane_KIND_dir).
add_custom_target(installable)

# The files that the targets build: the plug-in's module, the tools' programs.
function(brakvane_install_targets kind)
  add_dependencies(installable ${ARGN})
  install(TARGETS ${ARGN} DESTINATION "\${brakvane_${kind}_dir}")
endfunction()

# A folder that the target assembles in the build tree, installed whole as COMPONENT.
function(brakvane_install_folder kind target folder component)
  add_dependencies(installable ${target})
  install(DIRECTORY "${folder}" DESTINATION "\${brakvane_${kind}_dir}" COMPONENT ${component}
    USE_SOURCE_PERMISSIONS PATTERN "*.part" EXCLUDE)
endfunction()

# The plug-in, and the tools a user runs (the renderer finds the plug-in from either layout).
brakvane_install_targets(vst brakvane)
brakvane_install_targets(bin brakvane-render brakvane-panel brakvane-torture)
# The LV2 bundle as lv2/CMakeLists.txt assembles it in the build tree, without the Turtle files
# that brakvane-lv2ttl may have left half written. `--component lv2` installs it alone.
if(DEFINED BRAKVANE_LV2_BUNDLE)
  brakvane_install_folder(lv2 brakvane_lv2_bundle "${BRAKVANE_LV2_BUNDLE}" lv2)
endif()
# The VST 3 bundle as vst3/CMakeLists.txt assembles it. `--component vst3` installs it alone.
if(TARGET brakvane_vst3)
  brakvane_install_folder(vst3 brakvane_vst3 "${BRAKVANE_VST3_BUNDLE}" vst3)
endif()
# The CLAP plug-in, one file, executable as the build made it (CMake installs a module without).
# `--component clap` installs it alone.
if(TARGET brakvane_clap)
  add_dependencies(installable brakvane_clap)
  install(TARGETS brakvane_clap DESTINATION "\${brakvane_clap_dir}" COMPONENT clap
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                WORLD_EXECUTE)
endif()
