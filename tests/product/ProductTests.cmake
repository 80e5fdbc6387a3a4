# Tests of the product as a user meets it: the built programs and bundles run from the outside,
# included by tests/CMakeLists.txt.

# The standalone app without a display: one clear line instead of a crash.
add_test(NAME standalone_without_display
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/product/standalone_without_display.sh" "$<TARGET_FILE:ZO3100_Standalone>")
set_tests_properties(standalone_without_display PROPERTIES TIMEOUT 30)

# The standalone app on a dummy JACK server of its own: JACK by default, a note through its JACK
# MIDI input sounds.
find_program(ZO_JACKD jackd)
find_program(ZO_XVFB_RUN xvfb-run)
find_program(ZO_JACK_MIDISEQ jack_midiseq)
find_program(ZO_SOX sox)
if(ZO_JACKD AND ZO_XVFB_RUN AND ZO_JACK_MIDISEQ AND ZO_SOX)
    add_test(NAME standalone_jack_midi
        COMMAND "${ZO_XVFB_RUN}" -a bash "${CMAKE_CURRENT_SOURCE_DIR}/product/standalone_jack_midi.sh"
                "$<TARGET_FILE:ZO3100_Standalone>")
    # Alone: its JACK clients run without real-time scheduling and keep a sample clock.
    set_tests_properties(standalone_jack_midi PROPERTIES TIMEOUT 90 RUN_SERIAL TRUE)
endif()

# The metadata LV2 tools show.
find_program(ZO_LV2INFO lv2info)
if(ZO_LV2INFO)
    add_test(NAME lv2_metadata
        COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/product/lv2_metadata.sh" "${ZO_LV2INFO}"
                "$<TARGET_FILE_DIR:ZO3100_LV2>" "${ZO_LV2_URI}" "${PROJECT_VERSION}")
endif()

# The bundle's description against the LV2 standard's own data (lv2-dev, sordi): no error,
# no warning.
find_program(ZO_LV2_VALIDATE lv2_validate)
if(ZO_LV2_VALIDATE)
    set(bundle "$<TARGET_FILE_DIR:ZO3100_LV2>")
    add_test(NAME lv2_validate
        COMMAND "${ZO_LV2_VALIDATE}" "${bundle}/manifest.ttl" "${bundle}/dsp.ttl" "${bundle}/ui.ttl")
    set_tests_properties(lv2_validate PROPERTIES
        PASS_REGULAR_EXPRESSION "Found 0 errors" FAIL_REGULAR_EXPRESSION "error:|warning:")
endif()

# The host tests compare what hosts are told with the project's version.
target_compile_definitions(zo_host_tests PRIVATE ZO_PROJECT_VERSION="${PROJECT_VERSION}")

# The example MIDI file is what its generator writes.
add_test(NAME example_song_is_current
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/product/example_song_is_current.sh"
            "$<TARGET_FILE:zo3100-make-example-song>" "${PROJECT_SOURCE_DIR}/examples/song.mid")

# Every example command of the README, as written from the repository root.
add_test(NAME readme_commands
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/product/readme_commands.sh" "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
set_tests_properties(readme_commands PROPERTIES TIMEOUT 1200)

# Ctrl-C during a bank render, through a real signal.
add_test(NAME render_interrupt
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/product/render_interrupt.sh" "$<TARGET_FILE:zo3100-render>")
set_tests_properties(render_interrupt PROPERTIES TIMEOUT 120)
