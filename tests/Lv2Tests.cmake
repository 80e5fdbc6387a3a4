# LV2 tests through lilv, the library DAWs such as Ardour host LV2 plug-ins with: the built
# bundle's description as a host reads it, and the built plug-in hosted as a DAW hosts it. The
# processor of the shared code serves as the reference for what the plug-in holds.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)

# The host itself knows nothing of JUCE, and compiles against the system's LV2 headers that lilv
# was built with (JUCE's targets would put the framework's own copy first).
add_library(zo_lilv_host STATIC "${CMAKE_CURRENT_SOURCE_DIR}/lv2/LilvHost.cpp")
target_include_directories(zo_lilv_host PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(zo_lilv_host PUBLIC PkgConfig::LILV PRIVATE zo_warnings)

file(GLOB ZO_LV2_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/lv2/*Tests.cpp")
add_executable(zo_lv2_tests ${ZO_LV2_TEST_SOURCES} "${CMAKE_CURRENT_SOURCE_DIR}/support/JuceTestMain.cpp")
target_include_directories(zo_lv2_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_compile_definitions(zo_lv2_tests PRIVATE
    ZO_LV2_BUNDLE="$<TARGET_FILE_DIR:ZO3100_LV2>"
    ZO_LV2_URI="${ZO_LV2_URI}")
target_link_libraries(zo_lv2_tests PRIVATE zo_lilv_host zo_plugin_usage GTest::gtest)
add_dependencies(zo_lv2_tests ZO3100_LV2)
gtest_discover_tests(zo_lv2_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES FAIL_REGULAR_EXPRESSION "JUCE Assertion failure")
