#!/usr/bin/env bash
# Fuzz stage: installs clang with its fuzzing and sanitizer runtimes, builds the libFuzzer targets in build-asan (see .ci/configure-asan.sh), writes their
# seed corpora with the instrument itself, and runs each for FUZZ_SECONDS (default 60). A crash,
# a sanitizer report or a broken property stops the stage; the failing input is kept in
# build-asan/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
stage_start=$SECONDS
step() { echo "== fuzz: $* ($((SECONDS - stage_start)) s)"; }

.ci/apt-install.sh clang libclang-rt-14-dev llvm-14
.ci/configure-asan.sh
step "building the fuzz targets"
cmake --build build-asan --parallel "$JOBS" --target zo_fuzz_state zo_fuzz_mapping_file zo_fuzz_midi_file zo_fuzz_scala_file zo_fuzz_seeds

# The fuzzers keep one processor for the whole run and never free it: no leak report.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/ubsan.supp"
seeds=build-asan/fuzz-seeds
rm -rf "$seeds" && ASAN_OPTIONS=abort_on_error=1 build-asan/fuzz/zo_fuzz_seeds "$seeds"
mkdir -p build-asan/fuzz-artifacts
for target in state:state mapping_file:mapping midi_file:midi scala_file:scala; do
    name=${target%%:*} corpus=${target##*:}
    mkdir -p "build-asan/fuzz-corpus/$corpus"
    step "zo_fuzz_$name for ${FUZZ_SECONDS} s"
    log=build-asan/fuzz-artifacts/$name.log
    "build-asan/fuzz/zo_fuzz_$name" -max_total_time="$FUZZ_SECONDS" -max_len=65536 -timeout=20 \
        -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix=build-asan/fuzz-artifacts/ \
        "build-asan/fuzz-corpus/$corpus" "$seeds/$corpus" 2>&1 | tee "$log" | grep -v "^#[0-9]"
    # A framework assertion is a finding too, though libFuzzer does not stop on one. Except two in
    # the framework's own MIDI-file reader, which flags the malformed bytes it then masks (a data
    # byte where a status byte belongs; a note above 127 when it adds the matching note-offs).
    known='juce_MidiMessage\.cpp:(107|626)$'
    if grep "JUCE Assertion failure" "$log" | grep -Evq "$known"; then
        echo "zo_fuzz_$name: framework assertion"
        exit 1
    fi
done
step "done"
