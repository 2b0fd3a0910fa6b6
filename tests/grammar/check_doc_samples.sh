#!/bin/sh
# Compiles every ```cli sample of the grammar reference with cliparse-gen
# --Werror, each as a file of its own.  A sample whose first line is
# "# file: NAME" is written as NAME only, for the samples that include it.
set -eu
gen="$1" doc="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v dir="$work" '
    /^```cli$/ { inside = 1; n++; name = dir "/sample" n ".cli"; first = 1; next }
    /^```$/ && inside { inside = 0; close(name); print name; next }
    inside {
        if (first && $0 ~ /^# file: /) { name = dir "/" substr($0, 9); skip[name] = 1 }
        first = 0
        print > name
    }' "$doc" > "$work/list"
count=0
for cli in $(grep '/sample' "$work/list"); do
    [ -f "$cli" ] || continue
    "$gen" "$cli" -o "$work/out.c" --Werror
    count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "no samples"; exit 1; }
echo "$count grammar samples compile"
