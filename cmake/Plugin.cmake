# The plug-in: one shared-code target (ZO3100) with every JUCE-side source of the product,
# wrapped by JUCE into VST3, LV2 and the standalone app. The renderer and the tests link the same
# shared-code target, so they exercise exactly what ships.
set(ZO_LV2_URI "https://zo3100.example.org/plugins/zo3100" CACHE STRING "LV2 URI of the plug-in")

# What hosts and plug-in tools show about the product. The version is the project's (top-level
# CMakeLists.txt), the one place it is set: the plug-ins, the standalone app and the renderer's
# --version all report it. The e-mail is a mailto: address because LV2 writes it as a link (a
# bare address would become a file path) and VST3 expects the same form.
set(ZO_COMPANY_WEBSITE "https://zo3100.example.org")
set(ZO_COMPANY_EMAIL "mailto:info@zo3100.example.org")
set(ZO_DESCRIPTION "Polyphonic synthesizer modelling a 1977 divider-based 48-key instrument, with effects and arpeggiator")

set(ZO_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND ZO_FORMATS AU)
endif()

juce_add_plugin(ZO3100
    PRODUCT_NAME "ZO-3100"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "ZO Strumenti"
    COMPANY_WEBSITE "${ZO_COMPANY_WEBSITE}"
    COMPANY_EMAIL "${ZO_COMPANY_EMAIL}"
    DESCRIPTION "${ZO_DESCRIPTION}"
    BUNDLE_ID "org.example.zo3100"
    PLUGIN_MANUFACTURER_CODE Zost
    PLUGIN_CODE Zo31
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Instrument Synth
    LV2URI "${ZO_LV2_URI}"
    FORMATS ${ZO_FORMATS})

file(GLOB ZO_PLUGIN_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/plugin/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/arp/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/mapping/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/presets/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/state/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/ui/*.cpp")
target_sources(ZO3100 PRIVATE ${ZO_PLUGIN_SOURCES})
target_include_directories(ZO3100 PUBLIC "${PROJECT_SOURCE_DIR}/src")

target_compile_definitions(ZO3100
    PRIVATE
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        # The standalone app's JACK audio device (libjack is opened at run time when listed).
        JUCE_JACK=1
        # Debian's JUCE patch defines the LV2 URI from the product name before the generated
        # defines are read, silently ignoring LV2URI above: define it here as well.
        JucePlugin_LV2URI="${ZO_LV2_URI}"
        $<$<BOOL:${ZO_LOG_ASSERTIONS}>:JUCE_LOG_ASSERTIONS=1>)

target_link_libraries(ZO3100
    PUBLIC
        zo_core
        zo_warnings
    PRIVATE
        juce::juce_recommended_warning_flags
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
        juce::juce_recommended_config_flags
        $<$<BOOL:${ZO_LTO}>:juce::juce_recommended_lto_flags>)

# The standalone app starts through its own main (src/standalone), which checks for a display
# before the framework's application opens a window (without one the framework crashes), and is
# an application of its own around the framework's standalone window: JACK audio (the framework's
# JACK device, JUCE_JACK below) with a JACK MIDI input on libjack.
find_package(PkgConfig REQUIRED)
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
file(GLOB ZO_STANDALONE_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/standalone/*.cpp")
target_sources(ZO3100_Standalone PRIVATE ${ZO_STANDALONE_SOURCES})
target_compile_definitions(ZO3100_Standalone PRIVATE
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_link_libraries(ZO3100_Standalone PRIVATE ${CMAKE_DL_LIBS} PkgConfig::JACK)

# What a program needs to use the shared code (renderer, tests): JUCE's headers and the exact
# configuration the plug-in was compiled with, but not JUCE's module sources a second time.
add_library(zo_plugin_usage INTERFACE)
target_include_directories(zo_plugin_usage INTERFACE $<TARGET_PROPERTY:ZO3100,INCLUDE_DIRECTORIES>)
target_compile_definitions(zo_plugin_usage INTERFACE $<TARGET_PROPERTY:ZO3100,COMPILE_DEFINITIONS>)
target_link_libraries(zo_plugin_usage INTERFACE ZO3100)

# JUCE's wrapper writes the LV2 description after linking; these corrections follow it (see the
# script for what it changes and why).
if(TARGET ZO3100_LV2)
    add_custom_command(TARGET ZO3100_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" "-DTTL=$<TARGET_FILE_DIR:ZO3100_LV2>/dsp.ttl"
                -P "${PROJECT_SOURCE_DIR}/cmake/Lv2TurtleFixes.cmake"
        COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=$<TARGET_FILE_DIR:ZO3100_LV2>"
                -P "${PROJECT_SOURCE_DIR}/cmake/Lv2ValidityFixes.cmake"
        VERBATIM)
    # A changed script relinks the bundle, so that every step runs again.
    set_property(TARGET ZO3100_LV2 APPEND PROPERTY LINK_DEPENDS
        "${PROJECT_SOURCE_DIR}/cmake/Lv2TurtleFixes.cmake" "${PROJECT_SOURCE_DIR}/cmake/Lv2ValidityFixes.cmake")
endif()

include(EditorResources)
