# Runs brakvane-torture against a plug-in that we did not write. Its scenario lines pass through
# to the test's output, failures included; the test itself fails only when the tool could not do
# its work (exit status 2, or a crash of the tool), which is what this test is about.
#   cmake -DTOOL=... -DPLUGIN=... [-DMODE=--lv2] -P RunThirdParty.cmake
# MODE --lv2: PLUGIN is the URI of an LV2 plug-in, for the LV2 scenarios.
execute_process(COMMAND ${TOOL} ${MODE} ${PLUGIN} RESULT_VARIABLE status)
if(status EQUAL 0)
  message(STATUS "${PLUGIN}: every scenario passed")
elseif(status EQUAL 1)
  message(STATUS "${PLUGIN}: the scenarios marked FAIL above are faults of that plug-in")
else()
  message(FATAL_ERROR "brakvane-torture could not run against ${PLUGIN}: ${status}")
endif()
