#!/bin/sh
# Compiles each golden/*.cli and fails unless the C source and header are
# byte for byte the committed golden/*.c and golden/*.h.  Run with
# UPDATE=1 to rewrite them after a deliberate change of the output.
set -eu
gen="$1" dir="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$dir"
status=0
for cli in golden/*.cli; do
    base=${cli%.cli}
    "$gen" "$cli" -o "$work/$(basename "$base").c" --header "$work/$(basename "$base").h"
    for ext in c h; do
        if [ "${UPDATE:-}" = 1 ]; then
            cp "$work/$(basename "$base").$ext" "$base.$ext"
        elif ! diff -u "$base.$ext" "$work/$(basename "$base").$ext"; then
            status=1
        fi
    done
done
[ $status = 0 ] && echo "golden files match"
exit $status
