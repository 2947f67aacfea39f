# The product's identity as src/Identity.h holds it, for CMake and, through it, the scripts and
# tests: BRAKVANE_UNIQUE_ID (decimal, as hosts list it), BRAKVANE_UNIQUE_ID_HEX,
# BRAKVANE_EFFECT_NAME, BRAKVANE_PRODUCT_NAME, BRAKVANE_VENDOR, BRAKVANE_VENDOR_VERSION,
# BRAKVANE_VERSION, BRAKVANE_CATEGORY, BRAKVANE_VST2_ENTRIES (a list), BRAKVANE_LV2_URI,
# BRAKVANE_LV2_UI_URI, BRAKVANE_LV2_PRESET_PREFIX; and, for the scripts and shell tests,
# identity.sh in the build folder, which holds them as shell variables.
set(identity_header ${CMAKE_CURRENT_LIST_DIR}/../src/Identity.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${identity_header})
file(READ ${identity_header} identity_text)

function(identity_value constant variable)
  if(NOT identity_text MATCHES "[ \t]${constant} = \"?([^\";]*)\"?;")
    message(FATAL_ERROR "src/Identity.h has no ${constant}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

identity_value(kUniqueId BRAKVANE_UNIQUE_ID_HEX)
math(EXPR BRAKVANE_UNIQUE_ID "${BRAKVANE_UNIQUE_ID_HEX}" OUTPUT_FORMAT DECIMAL)
identity_value(kEffectName BRAKVANE_EFFECT_NAME)
identity_value(kProductName BRAKVANE_PRODUCT_NAME)
identity_value(kVendor BRAKVANE_VENDOR)
identity_value(kVendorVersion BRAKVANE_VENDOR_VERSION)
identity_value(kVersion BRAKVANE_VERSION)
identity_value(kCategory BRAKVANE_CATEGORY)
if(NOT identity_text MATCHES "[ \t]kVst2Entries\\[\\] = {([^}]*)};")
  message(FATAL_ERROR "src/Identity.h has no kVst2Entries")
endif()
string(REGEX MATCHALL "\"[^\"]+\"" BRAKVANE_VST2_ENTRIES "${CMAKE_MATCH_1}")
string(REPLACE "\"" "" BRAKVANE_VST2_ENTRIES "${BRAKVANE_VST2_ENTRIES}")
identity_value(kLv2Uri BRAKVANE_LV2_URI)
identity_value(kLv2UiUri BRAKVANE_LV2_UI_URI)
identity_value(kLv2PresetPrefix BRAKVANE_LV2_PRESET_PREFIX)
unset(identity_text)

list(JOIN BRAKVANE_VST2_ENTRIES " " BRAKVANE_VST2_ENTRIES_WORDS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/identity.sh.in ${CMAKE_BINARY_DIR}/identity.sh @ONLY)
