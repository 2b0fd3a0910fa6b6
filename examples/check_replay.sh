#!/bin/sh
# Replays a command file through the shell (standard input not a terminal)
# and fails unless each line of the expected file occurs, as a fixed string,
# in the output, in order.
set -eu
shell="$1" session="$2" expected="$3"
output=$("$shell" < "$session")
printf '%s\n' "$output" | awk -v expected="$expected" '
    BEGIN {
        while ((getline line < expected) > 0) want[++n] = line
        i = 1
    }
    i <= n && index($0, want[i]) > 0 { i++ }
    END {
        if (i <= n) { printf "missing from the output: %s\n", want[i]; exit 1 }
    }' || { printf '%s\n' "--- output:" "$output"; exit 1; }
echo "replay ok"
