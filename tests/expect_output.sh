#!/bin/sh
# Runs a program and passes when it exits 0 and prints the expected line.
# usage: expect_output.sh LINE PROGRAM [ARGS...]
expected="$1"; shift
out=$("$@") || { echo "exit status $?"; echo "$out"; exit 1; }
printf '%s\n' "$out" | grep -qxF -- "$expected" ||
    { echo "missing line: $expected"; echo "$out"; exit 1; }
