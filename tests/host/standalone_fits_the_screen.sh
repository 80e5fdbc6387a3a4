#!/usr/bin/env bash
# The standalone app on a laptop-sized screen (1366 x 768): its window opens wholly on the screen,
# Ctrl+Q quits it, and it opens next time at the size it had, in its own settings file.
# Run under xvfb-run with such a screen; needs xdotool.
set -u
app="$1"
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT
settings="$HOME/.config/ZO-3100.settings"

fail() { echo "FAIL: $*"; exit 1; }

# Starts the app and waits for its window; sets pid, window, X, Y, WIDTH and HEIGHT. An app that
# ends without a window, or shows none in time, is started once more (a machine loaded by other
# tests has been seen to lose the first start); its output is shown if the second fails too.
start() {
    for attempt in 1 2; do
        "$app" >"$HOME/app.log" 2>&1 &
        pid=$!
        window=""
        # (A loaded machine may take a while to open it.)
        for _ in $(seq 1 300); do
            window=$(xdotool search --name '^ZO-3100$' 2>/dev/null | head -1)
            [ -n "$window" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$window" ] && break
        echo "start $attempt: no window (the app $(kill -0 "$pid" 2>/dev/null && echo "still runs" || echo "ended"))"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [ -n "$window" ] || { cat "$HOME/app.log"; fail "no window appeared"; }
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

quit() {
    # (The key's release may find the window already gone.)
    xdotool key --window "$window" ctrl+q 2>/dev/null
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        fail "Ctrl+Q did not quit the app"
    fi
    wait "$pid" || fail "the app quit with status $?"
}

start
x=$X y=$Y w=$WIDTH h=$HEIGHT
echo "first start: ${w}x${h} at ${x},${y}"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1366 ] && [ $((y + h)) -le 768 ] ||
    fail "the window ${w}x${h} at ${x},${y} leaves the 1366x768 screen"
[ "$h" -ge 700 ] || fail "the window (${h} high) is smaller than the screen allows"
quit
kept=$(sed -n 's/.*name="editorWidth" val="\([0-9]*\)".*/\1/p' "$settings")
[ -n "$kept" ] || fail "the size was not kept in $settings"
frame=$((w - kept))

# A smaller size kept from last time is the size it opens at.
sed -i 's/name="editorWidth" val="[0-9]*"/name="editorWidth" val="800"/; s/name="editorHeight" val="[0-9]*"/name="editorHeight" val="527"/' "$settings"
start
w2=$WIDTH h2=$HEIGHT
echo "second start: ${w2}x${h2}"
quit
[ $((w2 - frame)) -eq 800 ] || fail "opened ${w2} wide, not at the kept editor width 800 (frame ${frame})"
echo "PASS"
