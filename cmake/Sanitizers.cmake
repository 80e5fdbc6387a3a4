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
    # Undefined behaviour stops the program, so a test cannot pass over a report.
    set(ZO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(ZO_TSAN)
    set(ZO_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()

if(ZO_SANITIZER_FLAGS)
    add_compile_options(${ZO_SANITIZER_FLAGS})
    add_link_options(${ZO_SANITIZER_FLAGS})
    # Link-time optimisation gains nothing here and slows the many links down.
    set(ZO_LTO OFF CACHE BOOL "" FORCE)
endif()
