#!/usr/bin/env bash
# Sanitizer stage. Two build folders beside ./build:
#   build-asan  clang, -DZO_FUZZ=ON (AddressSanitizer + LeakSanitizer + UndefinedBehaviorSanitizer,
#               shared with .ci/fuzz.sh): the hosted VST3/LV2 tests (leaks of instances opened and
#               closed over and over) and the soak, for SOAK_SECONDS (default 60);
#   build-tsan  -DZO_TSAN=ON: the concurrency test, for CONCURRENCY_SECONDS (default 20).
# Run from a clean clone after ./setup.sh (which installs clang and the sanitizer runtimes).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
SOAK_SECONDS=${SOAK_SECONDS:-60}
CONCURRENCY_SECONDS=${CONCURRENCY_SECONDS:-20}
stage_start=$SECONDS
step() { echo "== sanitizers: $* ($((SECONDS - stage_start)) s)"; }

.ci/configure-asan.sh
step "building the AddressSanitizer tests"
cmake --build build-asan --parallel "$JOBS" --target zo_host_tests zo_soak_tests

# LeakSanitizer runs with AddressSanitizer and reports at exit. The host program and the plug-in
# each carry a copy of the framework, by design, so the same global appears twice: that is not a
# one-definition violation of ours.
export ASAN_OPTIONS="detect_odr_violation=0:detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/host/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
step "hosted plug-ins under AddressSanitizer"
build-asan/tests/zo_host_tests
step "soak under AddressSanitizer for ${SOAK_SECONDS} s"
ZO_SOAK_SECONDS=$SOAK_SECONDS build-asan/tests/zo_soak_tests

step "building the ThreadSanitizer test"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZO_TSAN=ON \
    -DZO_BUILD_BENCHMARKS=OFF -DZO_LOG_ASSERTIONS=ON > /dev/null
cmake --build build-tsan --parallel "$JOBS" --target zo_concurrency_tests
step "concurrency test under ThreadSanitizer for ${CONCURRENCY_SECONDS} s"
TSAN_OPTIONS="suppressions=$PWD/tests/concurrency/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
    ZO_CONCURRENCY_SECONDS=$CONCURRENCY_SECONDS build-tsan/tests/zo_concurrency_tests
step "done"
