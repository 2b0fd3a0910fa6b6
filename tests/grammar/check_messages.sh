#!/bin/sh
# The compiler's messages as editors and CI read them, its exit status,
# --Werror, and that nothing is written when it fails; the C names it
# accepts compile (with the C compiler and the include directory given).
set -eu
gen="$1"
cc="$2"
include="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "check_messages: $*" >&2; exit 1; }
# refused FILE "TEXT|MESSAGE": the grammar TEXT in FILE is refused with the
# finding MESSAGE (a whole line).
refused() {
    printf "${2%%|*}" > "$1"
    if "$gen" "$1" -o "${1%.cli}.c" 2> err.txt; then fail "accepted: ${2%%|*}"; fi
    grep -qx "${2#*|}" err.txt || fail "unexpected message: $(cat err.txt)"
}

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

# Memory that runs short is a failure with its message, never exit 0.  Not
# under the sanitizers: their shadow memory fits no small address space.
if ! ldd "$gen" 2>/dev/null | grep -q libasan; then
    awk 'BEGIN { print "mode m {"
                 for (i = 0; i < 20000; i++) printf "  w%d \"help\" -> f\n", i
                 print "}" }' > big.cli
    if (ulimit -v 12000; "$gen" big.cli -o big.c 2> err.txt); then
        fail "memory ran short and it exited 0"
    fi
    grep -qx 'cliparse-gen: memory ran short' err.txt ||
        grep -q 'not enough memory' err.txt ||
        fail "unexpected message: $(cat err.txt)"
fi

# A parser_ name is the library's, which the output does not declare: one
# the library lacks is refused rather than written into C that cannot
# compile.
for case in \
    "mode m {\n  a -> parser_nothing\n}\n|lib.cli:2:8: error: no action named 'parser_nothing'" \
    "dynamic d = parser_ops\nmode m {\n  a \$d\n}\n|lib.cli:1:1: error: no dynamic node callbacks named 'parser_ops'" \
    "generator g = parser_gen\nmode m {\n  a \$g\n}\n|lib.cli:1:1: error: no generator named 'parser_gen'" \
    "nodetype t like WORD { parse = parser_sub_expand_keyword }\nmode m {\n  a \$t\n}\n|lib.cli:1:1: error: no operation named 'parser_sub_expand_keyword'"; do
    refused lib.cli "$case"
done

# Names that begin like the output's own (prefix x_, macros X_).
printf 'mode m {\n  a WORD:X_NO_FLAG -> x_modes\n}\n' > x.cli
if "$gen" x.cli -o x.c 2> err.txt; then fail "accepted names of the prefix"; fi
grep -q "^x.cli:2:23: error: 'x_modes' begins like the names the output defines" err.txt &&
    grep -q "^x.cli:2:5: error: 'X_NO_FLAG' begins like" err.txt ||
    fail "unexpected message: $(cat err.txt)"
"$gen" x.cli -o y.c --prefix y 2> err.txt || fail "another prefix: $(cat err.txt)"

# Names the output uses already: the headers' it includes, and in a typed
# action's wrapper its parameters and its local args.  A keyword is told as
# one.
for case in \
    "mode m {\n  a -> memset\n}\n|n.cli:2:8: error: 'memset' names something the generated C uses already: rename it" \
    "mode m {\n  a -> uint64_t\n}\n|n.cli:2:8: error: 'uint64_t' names something the generated C uses already: rename it" \
    "mode m {\n  a -> index\n}\n|n.cli:2:8: error: 'index' names something the generated C uses already: rename it" \
    "mode m {\n  a -> editor_beep\n}\n|n.cli:2:8: error: 'editor_beep' names something the generated C uses already: rename it" \
    "generator g = list_t\nmode m {\n  a \$g\n}\n|n.cli:1:1: error: 'list_t' names something the generated C uses already: rename it" \
    "mode m {\n  a -> MAGIC_LIST\n}\n|n.cli:2:8: error: 'MAGIC_LIST' names something the generated C uses already: rename it" \
    "dynamic d = NULL\nmode m {\n  a \$d\n}\n|n.cli:1:1: error: 'NULL' names something the generated C uses already: rename it" \
    "mode m {\n  a WORD:w -> context\n}\n|n.cli:2:15: error: 'context' names something the generated C uses already: rename it" \
    "mode m {\n  a WORD:w -> args\n}\n|n.cli:2:15: error: 'args' names something the generated C uses already: rename it" \
    "mode m {\n  a -> int\n}\n|n.cli:2:8: error: expected the name of a C function after '->', not the keyword 'int'" \
    "mode m {\n  a -> namespace\n}\n|n.cli:2:8: error: expected the name of a C function after '->', not the keyword 'namespace'"; do
    refused n.cli "$case"
done

# What the output does not use stays a name: an untyped action 'context',
# a typed one 'entry' (a local of the fill only), one that only begins
# like a family of cliparse.h ('list_users'); and a prefix that is a
# keyword (the default one of switch.cli) begins names all the same.
for case in "mode m {\n  a -> context\n}\n" "mode m {\n  a WORD:w -> entry\n}\n" \
    "mode m {\n  a -> list_users\n}\n"; do
    printf "$case" > ok.cli
    "$gen" ok.cli -o ok.c 2> err.txt || fail "refused: $case: $(cat err.txt)"
    "$cc" -std=c99 -Wall -Werror -I "$include" -c ok.c -o ok.o ||
        fail "does not compile: $case"
done
printf 'mode exec {\n  show -> show\n}\n' > switch.cli
"$gen" switch.cli -o switch.c 2> err.txt || fail "the prefix switch: $(cat err.txt)"
grep -q '^extern const struct switch_mode switch_modes\[SWITCH_MODE_COUNT\];' switch.h ||
    fail "the prefix switch: no switch_modes"
"$cc" -std=c99 -Wall -Werror -I "$include" -c switch.c -o switch.o ||
    fail "the prefix switch does not compile"
if "$gen" switch.cli -o s.c --prefix _S 2> /dev/null; then fail "accepted the prefix _S"; fi

# One C name for two kinds of callback: two declarations that conflict.
for case in \
    "dynamic d = f\nmode m {\n  a \$d -> f\n}\n|two.cli:1:1: error: 'f' names a dynamic node's callbacks here and an action at two.cli:3:11" \
    "nodetype t like WORD { parse = f expand = f }\nmode m {\n  a \$t\n}\n|two.cli:1:1: error: 'f' names an expand operation here and a parse operation at two.cli:1:1"; do
    refused two.cli "$case"
done

# Header file names that cannot stand in an #include line.
for header in 'a"b.h' "a'b.h" 'a\b.h' "$(printf 'a\nb.h')"; do
    status=0
    "$gen" warn.cli -o h.c --header "$header" 2> /dev/null || status=$?
    [ $status = 2 ] || fail "the header name $header: exit $status"
done
# '~', the last printable byte, is a header name's as any other.
"$gen" warn.cli -o tilde.c --header 'a~b.h' 2> /dev/null || fail "the header name a~b.h refused"
grep -q '#include "a~b.h"' tilde.c || fail "the header a~b.h not included"

# Output that cannot be written (a full disk, a missing folder), whichever
# file it is: exit 1 and the reason.
for case in \
    "-o /dev/full --header ok.h|No space left on device" \
    "-o ok.c --header /dev/full|No space left on device" \
    "-o ok.c --depfile /dev/full|No space left on device" \
    "-o missing/x.c --header ok.h|No such file or directory" \
    "-o ok.c --header missing/x.h|No such file or directory" \
    "-o ok.c --depfile missing/x.d|No such file or directory"; do
    status=0
    # shellcheck disable=SC2086 # the options split into words
    "$gen" warn.cli ${case%%|*} 2> err.txt || status=$?
    [ $status = 1 ] || fail "${case%%|*}: exit $status"
    grep -q ": cannot write the output: ${case#*|}\$" err.txt ||
        fail "${case%%|*}: $(cat err.txt)"
done

# The depfile names the files as make reads them: blanks and '#' escaped,
# '$' doubled.
mkdir -p 'a dir#$'
printf 'mode m {\n  a -> f\n}\n' > 'a dir#$/g.cli'
"$gen" 'a dir#$/g.cli' -o 'out$.c' --depfile dep.d 2> err.txt ||
    fail "a grammar in a folder with a blank: $(cat err.txt)"
[ "$(cat dep.d)" = 'out$$.c: a\ dir\#$$/g.cli' ] || fail "unexpected depfile: $(cat dep.d)"

if "$gen" 2> /dev/null; then fail "no arguments exited 0"; fi
echo "messages ok"
