#!/usr/bin/env bash
# The shipped examples/song.mid must be exactly what its generator writes, so the README's word
# on how it was made stays true.
set -eu
generator="$1" shipped="$2"
made="$(mktemp)"
trap 'rm -f "$made"' EXIT
"$generator" "$made"
if ! cmp -s "$made" "$shipped"; then
    echo "$shipped differs from what $(basename "$generator") writes: run it again to update the file"
    exit 1
fi
