#!/bin/sh
# Keeps the public header's map true: every call the map names is exported,
# every exported call is declared in the header (the node-type operations
# through PARSER_DECLARE_NODE_OPS), and the kept-for-compatibility section
# holds declarations.
#   check_header_map.sh HEADER LIBRARY
set -eu
header="$1"
lib="$2"
exports=$(nm -D --defined-only "$lib" | awk '$2 == "T" {print $3}')
map=$(sed -n '/^ \* Map of the calls$/,/^ \*\/$/p' "$header")
[ -n "$map" ] || { echo "the header has no map of the calls"; exit 1; }
status=0
for name in $(echo "$map" | grep -o -E '\b(parser|editor|tty|list|ascii_to)_[a-z_]*[a-z]\b' |
              grep -v -E '^parser_sub_|_(t|fn)$' | sort -u); do
    echo "$exports" | grep -q -x "$name" ||
        { echo "the map names $name, which is not exported"; status=1; }
done
for name in $exports; do
    case "$name" in parser_sub_*) continue ;; esac
    grep -q -E "\b$name\(" "$header" ||
        { echo "$name is exported but not declared in the header"; status=1; }
done
sed -n '/^ \* Kept for compatibility$/,/^#ifdef __cplusplus$/p' "$header" |
    grep -q '^CLIPARSE_API' ||
    { echo "the header has no kept-for-compatibility section"; status=1; }
[ "$status" = 0 ] && echo "header map ok"
exit "$status"
