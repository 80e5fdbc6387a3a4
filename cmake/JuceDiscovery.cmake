# Where JUCE comes from, in order of precedence:
#  1. a source tree named with -DZO_JUCE_DIR=... (how a JUCE 8 checkout is used);
#  2. the system package (Debian ships 7.0.5; its version file accepts only an exact version,
#     so no version is asked for here);
#  3. a JUCE 8 release fetched from its public repository.
set(ZO_JUCE_DIR "" CACHE PATH "Path to a JUCE source tree (takes precedence over the system package)")
set(ZO_JUCE_FETCH_TAG "8.0.4" CACHE STRING "JUCE release fetched when no other JUCE is found")

if(ZO_JUCE_DIR)
    add_subdirectory("${ZO_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
    set(ZO_JUCE_ORIGIN "source tree ${ZO_JUCE_DIR}")
else()
    find_package(JUCE CONFIG QUIET)
    if(JUCE_FOUND)
        set(ZO_JUCE_ORIGIN "system package ${JUCE_VERSION}")
    else()
        include(FetchContent)
        FetchContent_Declare(JUCE
            GIT_REPOSITORY https://github.com/juce-framework/JUCE.git
            GIT_TAG "${ZO_JUCE_FETCH_TAG}"
            GIT_SHALLOW TRUE)
        FetchContent_MakeAvailable(JUCE)
        set(ZO_JUCE_ORIGIN "fetched release ${ZO_JUCE_FETCH_TAG}")
    endif()
endif()
message(STATUS "ZO-3100: JUCE from ${ZO_JUCE_ORIGIN}")

# Link-time optimisation follows JUCE's recommendation (release builds only). A CI machine with
# two cores may turn it off to keep the many links of the test build short.
option(ZO_LTO "Use JUCE's recommended link-time optimisation in release builds" ON)
# Release builds compile jassert away; logging them instead lets the test runner fail on any
# framework assertion without a slow debug build.
option(ZO_LOG_ASSERTIONS "Log JUCE assertion failures in release builds (for testing)" OFF)
