# zo_core: the instrument's DSP (engine and effect chain) in plain C++17, without JUCE, with the
# tuning tables its masters are set from (historical temperaments and Scala files).
file(GLOB ZO_CORE_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/engine/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/fx/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/temperament/*.cpp")

add_library(zo_core STATIC ${ZO_CORE_SOURCES})
target_include_directories(zo_core PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(zo_core PRIVATE zo_warnings)
target_compile_options(zo_core PRIVATE $<$<CONFIG:Release>:-O3>)
# Some of the core's tables are computed at compile time (the compressor's residue table takes
# a few million steps); clang stops constant evaluation at about one million by default.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(zo_core PRIVATE -fconstexpr-steps=50000000)
endif()
