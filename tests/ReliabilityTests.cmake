# Long-running and multi-threaded tests, each a program of its own so a CI stage can run it alone
# (for longer, or in a sanitizer build) while the ordinary test run gives it a short budget.
find_package(Threads REQUIRED)

# The soak: a seeded random session of the whole processor (tests/soak/SoakTest.cpp).
add_executable(zo_soak_tests soak/SoakTest.cpp support/JuceTestMain.cpp)
target_include_directories(zo_soak_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(zo_soak_tests PRIVATE zo_plugin_usage GTest::gtest)
# Several seeds, each a fixed number of stretches, so a slower machine covers the same ground.
foreach(seed 3100 1 2 3 4)
    add_test(NAME soak_seed_${seed} COMMAND zo_soak_tests)
    set_tests_properties(soak_seed_${seed} PROPERTIES
        ENVIRONMENT "ZO_SOAK_SEED=${seed};ZO_SOAK_STRETCHES=100"
        TIMEOUT 300
        FAIL_REGULAR_EXPRESSION "JUCE Assertion failure")
endforeach()

# The audio thread against the message thread and the display readers; the test that the
# ThreadSanitizer build (-DZO_TSAN=ON) is for.
add_executable(zo_concurrency_tests concurrency/ConcurrencyTest.cpp support/JuceTestMain.cpp)
target_include_directories(zo_concurrency_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(zo_concurrency_tests PRIVATE zo_plugin_usage GTest::gtest Threads::Threads)
add_test(NAME concurrency COMMAND zo_concurrency_tests)
set_tests_properties(concurrency PROPERTIES
    ENVIRONMENT "ZO_CONCURRENCY_SECONDS=2;TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/concurrency/tsan.supp halt_on_error=1"
    TIMEOUT 300
    FAIL_REGULAR_EXPRESSION "JUCE Assertion failure;ThreadSanitizer")
