# The CLAP plug-in, built beside VST3, LV2 and the standalone by clap-juce-extensions (MIT), which
# wraps the same shared-code target. Where the extensions come from, in order of precedence:
#  1. a checkout named with -DZO_CLAP_EXTENSIONS_DIR=... (with its clap-libs submodules filled in;
#     CI uses the copy in the shared folder);
#  2. its public repository at the commit this build is known to work with, with submodules.
set(ZO_CLAP_EXTENSIONS_DIR "" CACHE PATH "Path to a clap-juce-extensions checkout (with its submodules)")
set(ZO_CLAP_EXTENSIONS_FETCH_COMMIT "51a9359" CACHE STRING "clap-juce-extensions commit fetched when no checkout is given")

if(ZO_CLAP_EXTENSIONS_DIR)
    if(NOT EXISTS "${ZO_CLAP_EXTENSIONS_DIR}/clap-libs/clap/include/clap/clap.h")
        message(FATAL_ERROR "ZO_CLAP_EXTENSIONS_DIR=${ZO_CLAP_EXTENSIONS_DIR} has no clap-libs/clap: "
                            "check it out with its submodules (git submodule update --init --recursive)")
    endif()
    add_subdirectory("${ZO_CLAP_EXTENSIONS_DIR}" "${CMAKE_BINARY_DIR}/clap-juce-extensions" EXCLUDE_FROM_ALL)
    set(ZO_CLAP_ORIGIN "checkout ${ZO_CLAP_EXTENSIONS_DIR}")
else()
    include(FetchContent)
    FetchContent_Declare(clap_juce_extensions
        GIT_REPOSITORY https://github.com/free-audio/clap-juce-extensions.git
        GIT_TAG "${ZO_CLAP_EXTENSIONS_FETCH_COMMIT}"
        GIT_SUBMODULES_RECURSE TRUE)
    FetchContent_GetProperties(clap_juce_extensions)
    if(NOT clap_juce_extensions_POPULATED)
        FetchContent_Populate(clap_juce_extensions)
        add_subdirectory("${clap_juce_extensions_SOURCE_DIR}" "${clap_juce_extensions_BINARY_DIR}" EXCLUDE_FROM_ALL)
    endif()
    set(ZO_CLAP_ORIGIN "fetched commit ${ZO_CLAP_EXTENSIONS_FETCH_COMMIT}")
endif()
message(STATUS "ZO-3100: clap-juce-extensions from ${ZO_CLAP_ORIGIN}")
# Their headers are someone else's code: our warnings are not for them (CMake 3.25 and later).
set_target_properties(clap clap-helpers clap_juce_extensions PROPERTIES SYSTEM TRUE)

# Events are taken at their own sample positions by the processor (it merges the CLAP events
# with the MIDI of the block), so the wrapper need not split blocks.
clap_juce_extensions_plugin(TARGET ZO3100
    CLAP_ID "org.example.zo3100"
    CLAP_FEATURES instrument synthesizer stereo
    CLAP_MANUAL_URL "${ZO_COMPANY_WEBSITE}"
    CLAP_SUPPORT_URL "${ZO_COMPANY_WEBSITE}")
# The wrapper marks a feature it leaves out ("Handle bypass and deactivated states") with an
# assertion that fails, by design, on the first block of every process: logged, it would fail
# every test that plays the CLAP. Its own source is compiled without logged assertions; the
# instrument's code in the shared target keeps them.
target_compile_options(ZO3100_CLAP PRIVATE -UJUCE_LOG_ASSERTIONS)
