#!/bin/sh
# Command files run by the demo shell, from -f FILE and from standard input
# (not a terminal): `exit` in exec mode stops the file there.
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
echo "command files ok"
