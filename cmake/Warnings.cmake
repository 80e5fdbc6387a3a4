# Warnings for the project's own code. JUCE's own sources are compiled inside the plug-in target
# with JUCE's recommended flags; they are never made fatal (GCC 12 reports false positives there).
add_library(zo_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(zo_warnings INTERFACE -Wall -Wextra)
endif()
