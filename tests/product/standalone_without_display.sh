#!/usr/bin/env bash
# The standalone app started where no window can appear (no DISPLAY, or one nobody serves) must
# say so in one line beginning "no display:" and exit with a failure status of its own, not
# crash (a status of 128 or more is a signal) nor log framework assertions.
set -u
app="$1"
failed=0

check() {
    local what="$1"; shift
    local output status lines
    output=$("$@" 2>&1)
    status=$?
    lines=$(printf '%s\n' "$output" | wc -l)
    if [ "$status" -eq 0 ] || [ "$status" -ge 128 ]; then
        echo "$what: exit status $status"; failed=1
    fi
    if [ "$lines" -ne 1 ] || [[ "$output" != "no display: "* ]]; then
        echo "$what: expected one line starting 'no display: ', got:"; printf '%s\n' "$output"; failed=1
    fi
}

check "DISPLAY unset" env -u DISPLAY -u WAYLAND_DISPLAY "$app"
check "DISPLAY empty" env DISPLAY= "$app"
# A display number no X server is expected to serve.
check "unreachable display" env DISPLAY=:7391 "$app"
exit "$failed"
