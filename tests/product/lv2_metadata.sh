#!/usr/bin/env bash
# What LV2 tools show about the plug-in: maintainer, e-mail and home page as links, and the
# build's version and description in the bundle's data.
set -u
lv2info="$1" bundle="$2" uri="$3" version="$4"
failed=0

report=$(LV2_PATH="$(dirname "$bundle")" "$lv2info" "$uri" 2>&1)
expect() {
    if ! grep -qE "$1" <<<"$2"; then
        echo "missing: $1"; failed=1
    fi
}
expect '^[[:space:]]*Author:[[:space:]]+ZO Strumenti$' "$report"
expect '^[[:space:]]*Author Email:[[:space:]]+mailto:[^ ]+@[^ ]+$' "$report"
expect '^[[:space:]]*Author Homepage:[[:space:]]+https://' "$report"
if grep -q 'file://.*dsp.ttl' <<<"$(grep -E 'Author (Email|Homepage)' <<<"$report")"; then
    echo "author links resolve to the bundle's files"; failed=1
fi

ttl=$(cat "$bundle/dsp.ttl")
expect "doap:revision \"$version\"" "$ttl"
expect 'doap:description "Polyphonic synthesizer[^"]+"' "$ttl"

[ "$failed" -eq 0 ] || printf '%s\n' "$report" | head -12
exit "$failed"
