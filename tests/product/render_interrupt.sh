#!/usr/bin/env bash
# Ctrl-C during --all-programs, through the real signal: the renderer stops after the current
# block with status 130, keeps the files it finished, leaves no temporary file, and its message
# gives exactly the number of files that are there.
set -u
renderer="$1"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT

"$renderer" --all-programs "$folder/bank" --release 1 >/dev/null 2>"$folder/err" &
pid=$!
for _ in $(seq 1 600); do
    [ "$(find "$folder/bank" -maxdepth 1 -name '*.wav' ! -name '.*' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
done
kill -INT "$pid"
wait "$pid"
status=$?

finished=$(find "$folder/bank" -maxdepth 1 -name '*.wav' ! -name '.*' | wc -l)
hidden=$(find "$folder/bank" -maxdepth 1 -name '.*' | wc -l)
message=$(cat "$folder/err")
failed=0
[ "$status" -eq 130 ] || { echo "exit status $status, expected 130"; failed=1; }
[ "$hidden" -eq 0 ] || { echo "$hidden temporary file(s) left"; failed=1; }
files="$finished files"
[ "$finished" -eq 1 ] && files="1 file"
case "$message" in
    *"interrupted, $files of 43 written into "*"was not"*) ;;
    *) echo "message does not count the $finished finished files: $message"; failed=1 ;;
esac
exit "$failed"
