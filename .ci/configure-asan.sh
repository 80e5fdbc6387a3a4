#!/usr/bin/env bash
# Configures build-asan, the clang build shared by .ci/sanitizers.sh and .ci/fuzz.sh: libFuzzer
# targets, and every other target under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZO_CLAP_EXTENSIONS_DIR="$(.ci/clap-dir.sh)" \
    -DZO_FUZZ=ON -DZO_BUILD_BENCHMARKS=OFF -DZO_LOG_ASSERTIONS=ON > /dev/null
