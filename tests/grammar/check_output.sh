#!/bin/sh
# Runs a program and fails unless its output equals the expected file.
set -eu
expected="$1"; shift
out=$("$@")
printf '%s\n' "$out" | diff -u "$expected" - && echo "output ok"
