# zo_core: everything under src/core (engine, effect chain, tuning tables, parameter table) in
# plain C++17, without JUCE: the library links no framework target, so an include of JUCE there
# fails to build.
file(GLOB ZO_CORE_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/core/*/*.cpp")

add_library(zo_core STATIC ${ZO_CORE_SOURCES})
# Both roots: "engine/Engine.h" and "params/ParameterTable.h" resolve in src/core, the other
# layers' "plugin/...", "ui/..." in src.
target_include_directories(zo_core PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/src/core")
target_link_libraries(zo_core PRIVATE zo_warnings)
target_compile_options(zo_core PRIVATE $<$<CONFIG:Release>:-O3>)
# Some of the core's tables are computed at compile time (the compressor's residue table takes
# a few million steps); clang stops constant evaluation at about one million by default.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(zo_core PRIVATE -fconstexpr-steps=50000000)
endif()
