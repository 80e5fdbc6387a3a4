# Sanitizer builds, each in a build folder of its own (see .ci/sanitizers.sh):
#   -DZO_ASAN=ON  AddressSanitizer with LeakSanitizer and UndefinedBehaviorSanitizer
#   -DZO_TSAN=ON  ThreadSanitizer (tests/concurrency is the test written for it)
# The flags apply to every target, JUCE's module sources included, so that the framework's side
# of a report is instrumented as well. Use -DCMAKE_BUILD_TYPE=RelWithDebInfo for readable stacks.
option(ZO_ASAN "Build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZO_TSAN "Build with ThreadSanitizer" OFF)

if(ZO_ASAN AND ZO_TSAN)
    message(FATAL_ERROR "ZO_ASAN and ZO_TSAN cannot be combined: configure two build folders")
endif()

if(ZO_ASAN)
    # Reports stay recoverable so that tests/ubsan.supp can name the framework's own; the CI
    # scripts run with UBSAN_OPTIONS=halt_on_error=1, so every other report stops the program.
    set(ZO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer)
elseif(ZO_TSAN)
    set(ZO_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()

if(ZO_SANITIZER_FLAGS)
    add_compile_options(${ZO_SANITIZER_FLAGS})
    add_link_options(${ZO_SANITIZER_FLAGS})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # The plug-ins are shared modules linked with --no-undefined, and the host tests load them
        # into a sanitized program: both must use the sanitizer runtime as one shared library
        # (GCC does so by default), found where the compiler keeps it.
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                        OUTPUT_VARIABLE ZO_SANITIZER_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(ZO_SANITIZER_RUNTIME_DIR "${ZO_SANITIZER_RUNTIME}" DIRECTORY)
        add_link_options(-shared-libsan "-Wl,-rpath,${ZO_SANITIZER_RUNTIME_DIR}")
    endif()
    # Link-time optimisation gains nothing here and slows the many links down.
    set(ZO_LTO OFF CACHE BOOL "" FORCE)
endif()
