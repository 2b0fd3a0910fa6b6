#!/bin/sh
# Replays a command file through the shell (standard input not a terminal):
# fails unless the shell exits with 1 (the file has failing lines on
# purpose), each line of the expected file occurs, as a fixed string, in the
# output, in order, and the running configuration it shows, replayed in
# configuration mode by a fresh shell (-f), succeeds and shows the same
# configuration again.
set -u
shell="$1" session="$2" expected="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { printf '%s\n' "$1" "--- output:"; cat "$work/output"; exit 1; }

"$shell" < "$session" > "$work/output"
status=$?
[ $status = 1 ] || fail "exit status $status, expected 1 for the failing lines"
awk -v expected="$expected" '
    BEGIN { while ((getline line < expected) > 0) want[++n] = line; i = 1 }
    i <= n && index($0, want[i]) > 0 { i++ }
    END { if (i <= n) { printf "missing from the output: %s\n", want[i]; exit 1 } }
' "$work/output" || fail "the output differs"
# The session sets the enable secret s3cret: only its hash may show.
! grep -q s3cret "$work/output" || fail "the secret was shown"

# The first configuration shown, from its hostname line to its end line.
config() { awk '/^hostname / { on = 1 } on { print } on && /^end$/ { exit }' "$1"; }
config "$work/output" > "$work/config"
{ printf 'enable\nconfigure terminal\n'; cat "$work/config"; echo "show running-config"; } \
    > "$work/replay"
"$shell" -f "$work/replay" > "$work/output"
status=$?
[ $status = 0 ] || fail "the replayed configuration failed (status $status)"
config "$work/output" > "$work/again"
diff -u "$work/config" "$work/again" || fail "the replay gives another configuration"
echo "replay ok"
