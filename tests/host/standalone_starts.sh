#!/usr/bin/env bash
# The standalone app must start on a display and keep running: it is stopped after a few
# seconds, and only that stop counts as success (a crash or an early exit fails).
set -u
app="$1"
timeout 4 xvfb-run -a -s "-screen 0 1280x900x24" "$app" >/dev/null 2>&1
status=$?
if [ "$status" -eq 124 ]; then
    exit 0
fi
echo "standalone exited early with status $status"
exit 1
