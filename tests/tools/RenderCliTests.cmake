# Tests of zo3100-render, included by tests/CMakeLists.txt. zo_plugin_tests links the renderer's
# library (everything but its main), so parsing, event placement and WAV writing are tested as
# functions; the built program itself is run for what only a separate process shows.
find_program(ZO_SOXI soxi)
if(NOT ZO_SOXI)
    set(ZO_SOXI "")
endif()
target_compile_definitions(zo_plugin_tests PRIVATE
    ZO_RENDER_BINARY="$<TARGET_FILE:zo3100-render>"
    ZO_PROJECT_VERSION="${PROJECT_VERSION}"
    ZO_SOXI="${ZO_SOXI}")
add_dependencies(zo_plugin_tests zo3100-render)

# The program's own help, straight from the command line.
add_test(NAME render_cli_help COMMAND zo3100-render --help)
set_tests_properties(render_cli_help PROPERTIES PASS_REGULAR_EXPRESSION "--notes.*--out")
