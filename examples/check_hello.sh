#!/bin/sh
# Types a short session into the first shell on a pipe and fails unless its
# output is exactly the expected one.
set -eu
shell="$1" expected="$2"
printf '%s\n' 'show greeting' 'set greeting "Good morning"' 'repeat 2' \
    'repeat 9' 'exit' 'show greeting' | "$shell" | diff -u "$expected" -
echo "session ok"
