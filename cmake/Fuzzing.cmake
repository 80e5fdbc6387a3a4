# libFuzzer targets (-DZO_FUZZ=ON, clang only; see fuzz/ and .ci/fuzz.sh). Every target of the
# build is compiled with coverage instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer,
# so the same build folder also runs the ordinary tests under those sanitizers.
option(ZO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(ZO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ZO_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()
    if(ZO_TSAN)
        message(FATAL_ERROR "ZO_FUZZ already implies AddressSanitizer; it cannot be combined with ZO_TSAN")
    endif()
    set(ZO_ASAN ON CACHE BOOL "" FORCE)
    # libFuzzer's coverage feedback (what -fsanitize=fuzzer-no-link gives, less the stack-depth
    # tracking, whose counter only the fuzzer runtime defines: the plug-in modules of this build
    # must also load into the ordinary, sanitized test programs).
    add_compile_options(-fsanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table)
endif()
