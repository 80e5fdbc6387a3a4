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
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
