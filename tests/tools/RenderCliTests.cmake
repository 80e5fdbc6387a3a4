# Tests of zo3100-render, included by tests/CMakeLists.txt. The renderer's own sources (all but
# its main) are compiled into zo_plugin_tests so its parsing, event placement and WAV writing are
# tested as functions; the built program itself is run for what only a process shows.
file(GLOB ZO_RENDER_TESTED_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/render/*.cpp")
list(FILTER ZO_RENDER_TESTED_SOURCES EXCLUDE REGEX "/Main\\.cpp$")
target_sources(zo_plugin_tests PRIVATE ${ZO_RENDER_TESTED_SOURCES})
target_include_directories(zo_plugin_tests PRIVATE "${PROJECT_SOURCE_DIR}/tools")
target_compile_definitions(zo_plugin_tests PRIVATE ZO_RENDER_BINARY="$<TARGET_FILE:zo3100-render>")
add_dependencies(zo_plugin_tests zo3100-render)

# The program's own help, straight from the command line.
add_test(NAME render_cli_help COMMAND zo3100-render --help)
set_tests_properties(render_cli_help PROPERTIES PASS_REGULAR_EXPRESSION "--notes.*--out")
