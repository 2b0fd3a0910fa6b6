#!/bin/sh
# Fails when the shared library exports a name outside the public families.
set -eu
lib="$1"
bad=$(nm -D --defined-only "$lib" | awk '{print $3}' |
      grep -v -E '^(parser_|editor_|tty_|list_|ascii_to_)' || true)
if [ -n "$bad" ]; then
    echo "unexpected exports:"; echo "$bad"; exit 1
fi
for name in parser_init list_create parser_io parser_build_stamp; do
    nm -D --defined-only "$lib" | awk '{print $3}' | grep -qx "$name" ||
        { echo "missing export: $name"; exit 1; }
done
echo "exports ok"
