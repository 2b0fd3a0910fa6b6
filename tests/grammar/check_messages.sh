#!/bin/sh
# The compiler's messages as editors and CI read them, its exit status,
# --Werror, and that nothing is written when it fails.
set -eu
gen="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "check_messages: $*" >&2; exit 1; }

printf 'mode m {\n  show <9-1> -> f\n}\n' > bad.cli
if "$gen" bad.cli -o bad.c 2> err.txt; then fail "an error exited 0"; fi
grep -qx 'bad.cli:2:8: error: the range <9-1> is empty: its low bound is above its high bound' err.txt ||
    fail "unexpected message: $(cat err.txt)"
[ ! -e bad.c ] && [ ! -e bad.h ] || fail "output written despite the error"

printf 'subtree unused {\n  a\n}\nmode m {\n  show -> f\n}\n' > warn.cli
"$gen" warn.cli -o warn.c 2> err.txt || fail "a warning failed without --Werror"
grep -qx "warn.cli:1:1: warning: subtree 'unused' is never used" err.txt ||
    fail "unexpected message: $(cat err.txt)"
[ -s warn.c ] && [ -s warn.h ] || fail "no output"
if "$gen" warn.cli -o warn2.c --Werror 2> /dev/null; then fail "--Werror passed a warning"; fi

if "$gen" 2> /dev/null; then fail "no arguments exited 0"; fi
echo "messages ok"
