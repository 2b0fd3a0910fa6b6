#!/bin/sh
# Fails when the loader library exports a name outside its family.
set -eu
bad=$(nm -D --defined-only "$1" | awk '{print $3}' | grep -v '^cliparse_grammar_' || true)
[ -z "$bad" ] || { echo "unexpected exports:"; echo "$bad"; exit 1; }
nm -D --defined-only "$1" | awk '{print $3}' | grep -qx cliparse_grammar_load ||
    { echo "missing export: cliparse_grammar_load"; exit 1; }
echo "exports ok"
