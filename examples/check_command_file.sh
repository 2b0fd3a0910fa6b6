#!/bin/sh
# Command files run by the demo shell, from -f FILE and from standard input
# (not a terminal): `exit` in exec mode stops the file there, and a line
# whose action refuses it is reported with its place, as a line that fails
# to parse is, and a secret never reaches the parser's trace.
set -u
shell="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { printf '%s\n' "$1" "--- output:"; cat "$work/output"; exit 1; }

# run NAME: runs $work/NAME both ways; the output of -f is kept, and the
# two runs must give the same status.
run() {
    "$shell" < "$work/$1" > "$work/stdin.out"
    in_status=$?
    "$shell" -f "$work/$1" > "$work/output"
    status=$?
    [ "$status" = "$in_status" ] ||
        fail "$1: status $status with -f, $in_status on standard input"
}

# Nothing after exit runs, not even a failing line; exit leaves the file
# from exec mode only (in a configuration mode it climbs one mode).
cat > "$work/exit" <<'CFG'
enable
configure terminal
hostname edge
exit
show version
exit
show version
bogus
CFG
run exit
[ "$status" = 0 ] || fail "exit: status $status, expected 0"
[ "$(grep -c 'has 4 interfaces' "$work/output")" = 1 ] ||
    fail "exit: show version ran $(grep -c 'has 4 interfaces' "$work/output") times, expected once"
! grep -q bogus "$work/output" || fail "exit: a line after exit ran"
# The lines before a failing line still count.
printf 'bogus\nexit\nshow version\n' > "$work/failed"
run failed
[ "$status" = 1 ] || fail "failed: status $status, expected 1"
! grep -q 'has 4 interfaces' "$work/output" || fail "failed: a line after exit ran"
# A refused line: FILE:LINE, then the action's own message.
cat > "$work/refused" <<'CFG'
enable
configure terminal
no interface loopback 5
no router ospf 9
hostname 9lives
no interface bogus
CFG
run refused
[ "$status" = 1 ] || fail "refused: status $status, expected 1"
for want in "$work/refused:3: % No interface lo5" \
            "$work/refused:4: % No routing process 9" \
            "$work/refused:5: % A host name begins with a letter*" \
            "$work/refused:6: Syntax error at 'bogus'"; do
    found=0
    while IFS= read -r line; do
        # shellcheck disable=SC2254  # the wanted line is a pattern
        case "$line" in $want) found=1 ;; esac
    done < "$work/output"
    [ "$found" = 1 ] || fail "refused: no line '$want'"
done
grep -q '^stdin:3: % No interface lo5$' "$work/stdin.out" ||
    fail "refused: no place on standard input"
! grep -q '^%' "$work/output" || fail "refused: a message without its place"
# With the trace on, the words after `enable secret` are not traced, on a
# line that runs or fails; the next line is traced again.  The line keeps
# the console-command logging as it was.
cat > "$work/secret" <<'CFG'
enable
debug parser 9
configure terminal
logging console-commands
enable secret S3cret-run
enable secret S3cret-failed extra
hostname edge
do show running-config | include ^logging
CFG
run secret
[ "$status" = 1 ] || fail "secret: status $status, expected 1"
! grep -q S3cret "$work/output" || fail "secret: the secret was traced"
[ "$(grep -c 'trace off to the end of the line' "$work/output")" = 2 ] ||
    fail "secret: the trace did not stop twice"
grep -q "word = 'edge'" "$work/output" || fail "secret: the trace did not come back"
grep -q '^logging console-commands$' "$work/output" ||
    fail "secret: the logging switch changed"
# A carriage return inside a line: the line runs nothing and is one
# failure, so the configuration keeps the old host name.  Control bytes in a
# failing word are shown escaped, never sent to the terminal.
printf 'enable\nconfigure terminal\nhostname changed \r junk\nbogus\033]0;owned\007\nend\nshow running-config\n' \
    > "$work/control"
run control
[ "$status" = 1 ] || fail "control: status $status, expected 1"
grep -q "^$work/control:3: Carriage return inside line at '\\\\x0d'\$" "$work/output" ||
    fail "control: no refusal of the carriage return"
! grep -q '^hostname changed' "$work/output" || fail "control: the refused line ran"
grep -qF "control:4: Syntax error at 'bogus\x1b]0;owned\x07'" "$work/output" ||
    fail "control: the word's control bytes not escaped"
! grep -q "$(printf '\033')" "$work/output" || fail "control: an escape reached the output"
# A file that cannot be read is a failure with its place, not an empty file.
if "$shell" -f "$work" > "$work/output"; then
    fail "directory: status 0"
fi
grep -q "^$work:1: Read error: " "$work/output" || fail "directory: no read error"
echo "command files ok"
