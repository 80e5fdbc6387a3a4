#!/bin/sh
# Reports every C++ source of the project whose layout differs from .clang-format, and fails if
# there is one. Run from anywhere; it checks the repository it lives in.
#   .ci/format-check.sh          check
#   .ci/format-check.sh --fix    rewrite the files in place instead
set -eu
cd "$(dirname "$0")/.."

formatter=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then
        formatter="$candidate"
        break
    fi
done
if [ -z "$formatter" ]; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        apt-get install -y clang-format >/dev/null
        formatter=clang-format
    else
        echo "format-check: clang-format is not installed (apt-get install clang-format)" >&2
        exit 2
    fi
fi

files=$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
                     'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')

if [ "${1:-}" = "--fix" ]; then
    echo "$files" | xargs "$formatter" -i --style=file
    exit 0
fi

differing=0
for file in $files; do
    if ! "$formatter" --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "$file"
        differing=$((differing + 1))
    fi
done
if [ "$differing" -gt 0 ]; then
    echo "format-check: $differing file(s) differ from .clang-format; .ci/format-check.sh --fix rewrites them" >&2
    exit 1
fi
echo "format-check: every source follows .clang-format"
