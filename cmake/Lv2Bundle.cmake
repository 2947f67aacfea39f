# Installing the LV2 bundle (lv2/CMakeLists.txt assembles it in the build tree): into ~/.lv2 while
# the install prefix is CMake's own /usr/local, else into PREFIX/lib/lv2, PREFIX being the one
# given when configuring (-DCMAKE_INSTALL_PREFIX) or to cmake --install --prefix.
# BRAKVANE_LV2_DIR, when set, is the folder in every case. DESTDIR applies to all three.
set(BRAKVANE_LV2_DIR "" CACHE PATH
  "Folder to install brakvane.lv2 into; empty: ~/.lv2, or PREFIX/lib/lv2 for another prefix")
install(CODE "
  if(NOT \"${BRAKVANE_LV2_DIR}\" STREQUAL \"\")
    set(brakvane_lv2_dir \"${BRAKVANE_LV2_DIR}\")
  elseif(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr/local\")
    set(brakvane_lv2_dir \"\$ENV{HOME}/.lv2\")
  else()
    set(brakvane_lv2_dir \"\${CMAKE_INSTALL_PREFIX}/lib/lv2\")
  endif()
  file(INSTALL \"${BRAKVANE_LV2_BUNDLE}\" DESTINATION \"\${brakvane_lv2_dir}\"
    PATTERN \"*.part\" EXCLUDE)
" COMPONENT lv2)
