#!/usr/bin/env bash
# The standalone app on a Linux desktop with JACK: started fresh (no saved settings) beside a
# running JACK server, it must open JACK by default, offer a JACK MIDI input, and sound when a
# note arrives there. Runs its own dummy JACK server under a unique name, so it neither needs nor
# disturbs a server of the machine's; run under a virtual display (xvfb-run).
#
# JACK keeps a machine-wide table of eight server names and frees a name only when its server
# ends cleanly, or when a server of the same name starts after it died. So the test takes the
# first free name of a small set of its own instead of a new name each run, which would fill
# the table for good after a few killed runs.
#   standalone_jack_midi.sh APP
set -u
app="$1"
work="$(mktemp -d)"
export HOME="$work" # a fresh app: no device settings saved
pids=()
# Stops the clients before the server, newest first; whatever does not end within twenty
# seconds (a synchronous server waits a while for each client that went away) is killed outright.
cleanup() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null
        for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "standalone_jack_midi: $*"; for log in "$work"/*.log; do echo "== $log"; tail -n 20 "$log"; done; exit 1; }

# Waits up to 20 s for a JACK port to appear.
await_port() {
    for _ in $(seq 100); do
        jack_lsp 2>/dev/null | grep -qxF "$1" && return 0
        sleep 0.2
    done
    fail "no JACK port '$1'; ports: $(jack_lsp 2>/dev/null | tr '\n' ' ')"
}

# Synchronous, with a long period and a generous client timeout: on a busy machine without
# real-time scheduling a client that is late must make the cycle wait, not drop out of the graph.
start_server() {
    local name pid
    for name in zo3100-test-{0..3}; do
        export JACK_DEFAULT_SERVER=$name
        jackd --no-realtime --sync --timeout 2000 -d dummy -r 48000 -p 2048 > "$work/jackd.log" 2>&1 &
        pid=$!
        for _ in $(seq 50); do
            jack_lsp 2>/dev/null | grep -qxF "system:playback_1" && { pids+=("$pid"); return 0; }
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    done
    fail "no JACK server could be started"
}
start_server

"$app" > "$work/app.log" 2>&1 &
pids+=($!)
await_port "ZO-3100 MIDI:in"
await_port "ZO-3100:out_1"

# C3 held for half of every second.
jack_midiseq Sequencer 48000 0 48 24000 > "$work/sequencer.log" 2>&1 &
pids+=($!)
await_port "Sequencer:out"
jack_connect Sequencer:out "ZO-3100 MIDI:in" || fail "cannot connect the sequencer"

jack_rec -f "$work/out.wav" -d 2 ZO-3100:out_1 ZO-3100:out_2 > "$work/rec.log" 2>&1 || fail "jack_rec failed"
peak=$(sox "$work/out.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
[ -n "$peak" ] || fail "no recording"
awk -v peak="$peak" 'BEGIN { exit !(peak > 0.01) }' || fail "silent: peak $peak"
if grep -q "JUCE Assertion failure" "$work/app.log"; then fail "framework assertion"; fi
echo "standalone_jack_midi: a JACK MIDI note sounds (peak $peak)"
