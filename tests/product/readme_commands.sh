#!/usr/bin/env bash
# Runs every command of the shell blocks of the README and of docs/*.md as written, from a folder
# laid out like the repository root (build/ and examples/ linked in), and fails on any that does
# not succeed. Not run here: ./setup.sh (it installs packages and builds: CI runs it, and
# .ci/install-test.sh its --install and --uninstall), ctest (this test runs inside it) and the
# benchmark runs, which take minutes on a pinned core.
set -u
repository="$1" build="$2"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
ln -s "$build" "$root/build"
ln -s "$repository/examples" "$root/examples"

# The commands of every ```sh block, continuation lines joined, comment lines dropped.
commands="$(awk '
    /^```sh/ { inside = 1; next }
    /^```/   { inside = 0; next }
    inside {
        line = $0
        if (line ~ /^[[:space:]]*(#|$)/) next
        if (line ~ /\\$/) { sub(/\\$/, "", line); pending = pending line; next }
        print pending line
        pending = ""
    }' "$repository/README.md" "$repository"/docs/*.md)"

failed=0 ran=0 renders=0
while IFS= read -r command; do
    case "$command" in
        ./setup.sh*|ctest\ *|taskset\ *|build/bench/*) continue ;;
    esac
    output="$(cd "$root" && timeout 900 bash -c "$command" 2>&1)"
    status=$?
    ran=$((ran + 1))
    [[ "$command" == build/zo3100-render* ]] && renders=$((renders + 1))
    if [ "$status" -ne 0 ] || grep -qE "JUCE Assertion|Segmentation fault|core dumped" <<<"$output"; then
        echo "FAILED (status $status): $command"
        printf '%s\n' "$output" | tail -5
        failed=1
    else
        echo "ok: $command"
    fi
done <<<"$commands"

# Guards the extraction itself: the renderer and LV2 examples must have been found.
if [ "$renders" -eq 0 ] || ! grep -q "lv2info" <<<"$commands"; then
    echo "no renderer or lv2info commands found in the README's shell blocks ($ran commands ran)"
    failed=1
fi
exit "$failed"
