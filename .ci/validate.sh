#!/usr/bin/env bash
# Validates the built plug-ins the way hosts meet them: pluginval at strictness 10 (under a
# virtual display) on the VST3 and the LV2, and Steinberg's validator with its extensive tests on
# the VST3. pluginval picks random values and orders; fixed seeds make a failure repeatable, and a
# few of them cover more than one. Runs after ./setup.sh has built into $BUILD_DIR; fails when
# any run fails. Needs the packages xvfb and xauth (setup.sh installs them).
#   ZO_SHARED_DIR   folder with tools/validation (default: ../shared beside the repository)
#   VST3_SEEDS, LV2_SEEDS   the seeds (default "1 2 3" and "1 2")
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Release}
SHARED_DIR=${ZO_SHARED_DIR:-../shared}
VST3_SEEDS=${VST3_SEEDS:-"1 2 3"}
LV2_SEEDS=${LV2_SEEDS:-"1 2"}

validate="$SHARED_DIR/tools/validation/validate"
artefacts="$BUILD_DIR/ZO3100_artefacts/$BUILD_TYPE"
logs="$BUILD_DIR/validation"
[[ -x $validate ]] || { echo "validator not found: $validate" >&2; exit 2; }
mkdir -p "$logs"

failures=0
# validate_bundle <bundle> <name> <seeds>: one run per seed; the full log stays in $logs, a failed
# run's end is printed.
validate_bundle() {
    local bundle=$1 name=$2 seed log start
    for seed in $3; do
        log="$logs/$name-seed-$seed.log"
        start=$SECONDS
        if PLUGINVAL_EXTRA_ARGS="--random-seed $seed" "$validate" "$bundle" 10 > "$log" 2>&1; then
            echo "== $name, seed $seed: PASS ($((SECONDS - start)) s)"
        else
            echo "== $name, seed $seed: FAIL ($((SECONDS - start)) s), log $log"
            grep -E "FAILED|Expected|!!!" "$log" | head -40
            tail -n 20 "$log"
            failures=$((failures + 1))
        fi
    done
}

validate_bundle "$artefacts/VST3/ZO-3100.vst3" VST3 "$VST3_SEEDS"
validate_bundle "$artefacts/LV2/ZO-3100.lv2" LV2 "$LV2_SEEDS"

if (( failures > 0 )); then
    echo "== validation: $failures run(s) failed"
    exit 1
fi
echo "== validation: all runs passed"
