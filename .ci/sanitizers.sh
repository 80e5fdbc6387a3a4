#!/usr/bin/env bash
# Sanitizer stage, after ./setup.sh has built ./build; installs clang, its sanitizer runtimes and
# valgrind first:
#   1. the hosted VST3 and LV2 of ./build under valgrind: memory errors, and leaks of instances
#      opened and closed over and over (tests/host/valgrind.supp names the framework's own);
#   2. build-asan (clang, AddressSanitizer + LeakSanitizer + UndefinedBehaviorSanitizer, shared
#      with .ci/fuzz.sh): the soak for SOAK_STRETCHES stretches (default 40);
#   3. build-tsan (ThreadSanitizer): the concurrency test for CONCURRENCY_SECONDS (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
SOAK_STRETCHES=${SOAK_STRETCHES:-40}
CONCURRENCY_SECONDS=${CONCURRENCY_SECONDS:-20}
stage_start=$SECONDS
step() { echo "== sanitizers: $* ($((SECONDS - stage_start)) s)"; }
# Runs a test program; a framework assertion in its output fails it, as in the ordinary test run.
checked() {
    local log
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    if grep -q "JUCE Assertion failure" "$log"; then echo "framework assertion in $1"; exit 1; fi
    rm -f "$log"
}

.ci/apt-install.sh clang libclang-rt-14-dev llvm-14 valgrind

step "hosted plug-ins under valgrind"
host_tests=$(find build/tests -type f -name zo_host_tests -perm -u+x | head -n 1)
checked valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite --suppressions=tests/host/valgrind.supp \
    "$host_tests" --gtest_filter='*Misbehaving*'

.ci/configure-asan.sh
step "building the soak under AddressSanitizer"
cmake --build build-asan --parallel "$JOBS" --target zo_soak_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/ubsan.supp"
step "soak under AddressSanitizer, ${SOAK_STRETCHES} stretches"
ZO_SOAK_STRETCHES=$SOAK_STRETCHES checked build-asan/tests/zo_soak_tests

step "building the concurrency test under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZO_TSAN=ON \
    -DZO_CLAP_EXTENSIONS_DIR="$(.ci/clap-dir.sh)" -DZO_BUILD_BENCHMARKS=OFF -DZO_LOG_ASSERTIONS=ON > /dev/null
cmake --build build-tsan --parallel "$JOBS" --target zo_concurrency_tests
step "concurrency test under ThreadSanitizer for ${CONCURRENCY_SECONDS} s"
TSAN_OPTIONS="suppressions=$PWD/tests/concurrency/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
    ZO_CONCURRENCY_SECONDS=$CONCURRENCY_SECONDS checked build-tsan/tests/zo_concurrency_tests
step "done"
