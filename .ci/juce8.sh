#!/usr/bin/env bash
# The product must also build on JUCE 8: configures and builds the plug-in targets (VST3, LV2,
# CLAP, standalone) against the JUCE 8 source tree beside the repository, into a build folder of its
# own so the main build stays untouched.
#   ZO_SHARED_DIR    folder holding juce-8.0.12 and clap-juce-extensions (default: ../shared
#                    beside the repository)
#   JUCE8_BUILD_DIR  build folder (default: build-juce8); JOBS as in setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."

SHARED_DIR=${ZO_SHARED_DIR:-../shared}
JUCE8_DIR=$(realpath -e "$SHARED_DIR/juce-8.0.12")
CLAP_DIR=$(ZO_SHARED_DIR="$SHARED_DIR" .ci/clap-dir.sh)
JUCE8_BUILD_DIR=${JUCE8_BUILD_DIR:-build-juce8}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$JUCE8_BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DZO_JUCE_DIR="$JUCE8_DIR" \
    -DZO_CLAP_EXTENSIONS_DIR="$CLAP_DIR" \
    -DZO_LTO=OFF \
    -DZO_BUILD_TESTS=OFF \
    -DZO_BUILD_BENCHMARKS=OFF
cmake --build "$JUCE8_BUILD_DIR" --parallel "$JOBS" --target ZO3100_VST3 ZO3100_LV2 ZO3100_CLAP ZO3100_Standalone
echo "== JUCE 8 build: plug-ins in $JUCE8_BUILD_DIR/ZO3100_artefacts/Release/{VST3,LV2,CLAP,Standalone}"
