#!/usr/bin/env bash
# The standalone app on a Linux desktop with JACK: started fresh (no saved settings) beside a
# running JACK server, it must open JACK by default, offer a JACK MIDI input, and sound when a
# note arrives there. Runs its own dummy JACK server under a unique name, so it neither needs nor
# disturbs a server of the machine's; run under a virtual display (xvfb-run).
#   standalone_jack_midi.sh APP
set -u
app="$1"
work="$(mktemp -d)"
export HOME="$work" # a fresh app: no device settings saved
export JACK_DEFAULT_SERVER="zo3100-test-$$"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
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

jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
await_port "system:playback_1"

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
