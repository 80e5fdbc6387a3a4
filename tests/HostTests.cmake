# Host tests load the built VST3 and LV2 from disk through JUCE's own plug-in hosting, as a DAW
# would. Hosting support is compiled into this one test program only, never into the plug-in.
# The host tests compare the hosted plug-in with the instrument driven directly by this program.
add_executable(zo_direct_render host/direct/DirectRender.cpp)
target_include_directories(zo_direct_render PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(zo_direct_render PRIVATE zo_plugin_usage)

juce_add_console_app(zo_host_tests PRODUCT_NAME "zo_host_tests")
# The CLAP plug-in is loaded by the project's own CLAP host (host/clap), on the CLAP SDK's headers:
# Debian has no CLAP host. Its tests compare it with the VST3 loaded here, and count allocations.
file(GLOB ZO_HOST_TEST_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/host/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/host/clap/*.cpp")
target_sources(zo_host_tests PRIVATE ${ZO_HOST_TEST_SOURCES} "${CMAKE_CURRENT_SOURCE_DIR}/arp/AllocationCounter.cpp")
target_include_directories(zo_host_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_compile_definitions(zo_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    # The tests run the message loop for a while, as a host does between the user's actions.
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    $<$<BOOL:${ZO_LOG_ASSERTIONS}>:JUCE_LOG_ASSERTIONS=1>
    ZO_VST3_BINARY_DIR="$<TARGET_FILE_DIR:ZO3100_VST3>"
    ZO_LV2_BUNDLE="$<TARGET_FILE_DIR:ZO3100_LV2>"
    ZO_LV2_URI="${ZO_LV2_URI}"
    ZO_CLAP_PLUGIN="$<TARGET_FILE:ZO3100_CLAP>")
# On the one source that needs it, so the framework's sources of this program are not rebuilt.
set_source_files_properties(host/HostMisbehaviourTests.cpp PROPERTIES
    COMPILE_DEFINITIONS "ZO_DIRECT_RENDER=\"$<TARGET_FILE:zo_direct_render>\"")
target_link_libraries(zo_host_tests PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_recommended_config_flags
    zo_warnings
    GTest::gtest
    clap-core
    ${CMAKE_DL_LIBS}
    X11)
zo_juce_headers_as_system(zo_host_tests PRIVATE)
add_dependencies(zo_host_tests ZO3100_VST3 ZO3100_LV2 ZO3100_CLAP zo_direct_render)
# With xvfb-run installed, the editor test runs once, as host_tests_with_editor below.
if(ZO_XVFB_RUN)
    set(ZO_HOST_WINDOW_TESTS_ELSEWHERE TEST_FILTER "-HostedVst3WithEditor.*")
endif()
gtest_discover_tests(zo_host_tests DISCOVERY_MODE PRE_TEST ${ZO_HOST_WINDOW_TESTS_ELSEWHERE}
    PROPERTIES FAIL_REGULAR_EXPRESSION "JUCE Assertion failure")

# The LV2 bundle as the LV2 tools see it, when they are installed.
find_program(ZO_LV2INFO lv2info)
if(ZO_LV2INFO)
    add_test(NAME lv2info_bundle
        COMMAND "${CMAKE_COMMAND}" -E env "LV2_PATH=$<TARGET_FILE_DIR:ZO3100_LV2>/.."
                "${ZO_LV2INFO}" "${ZO_LV2_URI}")
    set_tests_properties(lv2info_bundle PROPERTIES
        PASS_REGULAR_EXPRESSION "ZO-3100"
        FAIL_REGULAR_EXPRESSION "not found|Error")
endif()

# The standalone app on a virtual display, when xvfb-run is installed. Tests on a virtual display
# take turns: two xvfb-run -a started at once can pick the same display number.
if(ZO_XVFB_RUN)
    add_test(NAME standalone_starts
        COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/host/standalone_starts.sh" "$<TARGET_FILE:ZO3100_Standalone>")
    set_tests_properties(standalone_starts PROPERTIES TIMEOUT 30 RESOURCE_LOCK virtual_display)

    # On a laptop-sized screen: the window fits, Ctrl+Q quits, the size is kept (xdotool drives it).
    find_program(ZO_XDOTOOL xdotool)
    if(ZO_XDOTOOL)
        add_test(NAME standalone_fits_the_screen
            COMMAND "${ZO_XVFB_RUN}" -a -s "-screen 0 1366x768x24"
                    bash "${CMAKE_CURRENT_SOURCE_DIR}/host/standalone_fits_the_screen.sh"
                    "$<TARGET_FILE:ZO3100_Standalone>")
        set_tests_properties(standalone_fits_the_screen PROPERTIES
            TIMEOUT 120
            RESOURCE_LOCK virtual_display
            PASS_REGULAR_EXPRESSION "PASS"
            FAIL_REGULAR_EXPRESSION "FAIL")
    endif()

    # The hosted VST3 with its editor open (the host then lends the plug-in its event loop).
    add_test(NAME host_tests_with_editor
        COMMAND "${ZO_XVFB_RUN}" -a -s "-screen 0 1600x1000x24"
                "$<TARGET_FILE:zo_host_tests>" "--gtest_filter=HostedVst3WithEditor.*")
    set_tests_properties(host_tests_with_editor PROPERTIES
        TIMEOUT 60
        RESOURCE_LOCK virtual_display
        PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test"
        FAIL_REGULAR_EXPRESSION "JUCE Assertion failure|SKIPPED|FAILED")
endif()
