# The editor tests that need real windows (fixtures named "...OnDisplay"), on a virtual display
# when xvfb-run is installed (found in tests/CMakeLists.txt, which then leaves them out of the
# plain listing). Elsewhere they skip themselves.
if(ZO_XVFB_RUN)
    add_test(NAME ui_windows_on_display
        COMMAND "${ZO_XVFB_RUN}" -a -s "-screen 0 1600x1000x24"
                "$<TARGET_FILE:zo_plugin_tests>" "--gtest_filter=*OnDisplay.*")
    set_tests_properties(ui_windows_on_display PROPERTIES
        TIMEOUT 120
        RESOURCE_LOCK virtual_display
        FAIL_REGULAR_EXPRESSION "JUCE Assertion failure;\\[  SKIPPED \\]")
endif()
