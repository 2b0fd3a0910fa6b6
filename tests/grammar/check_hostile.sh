#!/bin/sh
# Hostile grammar texts.  Each case is compiled by cliparse-gen (prefix
# "hostile"), its output by the C compiler as C99 with trigraphs and as
# C++17, -pedantic -Wall -Wextra -Werror, and linked with hostile_main.c,
# which prints every text of the grammar.  Nothing of a grammar's text may
# become code: the output defines no symbol outside its prefix and no
# constructor, the driver prints nothing but its own lines, and each text
# comes back byte for byte.
#   check_hostile.sh GEN CC CXX INCLUDE_DIR LIBRARY DRIVER [LINK_FLAG...]
set -eu
gen="$1" cc="$2" cxx="$3" inc="$4" lib="$5" driver="$6"
shift 6
link_flags="$*"  # the sanitizers the library was built with
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0 count=0 name=
fail() {
    echo "check_hostile: $name: $*" >&2
    status=1
}

# new NAME: starts a case; its grammar is $dir/g.cli, its expected lines
# (as hostile_main.c prints them) go to $dir/expect.
new() {
    name="$1" dir="$work/$1"
    mkdir -p "$dir"
    : > "$dir/expect"
}
expect() { printf '%s\n' "$@" >> "$dir/expect"; }

# build LANG OBJECT: the output and the driver compiled and linked.
build() {
    if [ "$1" = c99 ]; then
        set -- "$cc" -x c -std=c99
    else
        set -- "$cxx" -x c++ -std=c++17
    fi
    "$@" -trigraphs -pedantic -Wall -Wextra -Werror -I"$inc" -I"$dir" \
        -c "$dir/hostile.c" -o "$dir/grammar.o" &&
        "$@" -Wall -Wextra -Werror -I"$inc" -I"$dir" -c "$driver" \
            -o "$dir/main.o" &&
        "$1" $link_flags "$dir/grammar.o" "$dir/main.o" "$lib" \
            -Wl,-rpath,"$(dirname "$lib")" -o "$dir/program"
}

# run [GEN OPTION...] [-- GRAMMAR]: compiles $dir/g.cli (or GRAMMAR) and
# checks the case in both languages.
run() {
    grammar="$dir/g.cli"
    [ "${1:-}" = -- ] && grammar="$2" && shift 2
    # (Hostile texts are what it tests: words need no help.)
    if ! "$gen" "$grammar" -o "$dir/hostile.c" --prefix hostile -Wno-help "$@" \
        2> "$dir/gen.err"; then
        fail "cliparse-gen failed: $(cat "$dir/gen.err")"
        return
    fi
    for lang in c99 cxx17; do
        if ! build $lang 2> "$dir/cc.err"; then
            fail "$lang: $(head -20 "$dir/cc.err")"
            continue
        fi
        foreign=$(nm -C --defined-only "$dir/grammar.o" |
            awk '$3 !~ /^hostile_/ { print $3 }')
        [ -z "$foreign" ] || fail "$lang: defines $foreign"
        ! readelf -S "$dir/grammar.o" | grep -Eq 'init_array|\.ctors' ||
            fail "$lang: the output has a constructor"
        "$dir/program" > "$dir/out" || fail "$lang: the driver failed"
        ! grep -Ev '^(mode|keyword|boolean|end|subtree|node) ' "$dir/out" ||
            fail "$lang: something else printed"
        while IFS= read -r line; do
            grep -Fxq -- "$line" "$dir/out" || fail "$lang: no line: $line"
        done < "$dir/expect"
    done
    count=$((count + 1))
}

# '*/' in a keyword ended the comment before its record; the rest ran as
# C.  The long words keep it out of the later nodes' shortened comments.
pad=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
tail=$pad$pad${pad}bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
payload='*/ __attribute__((constructor)) static void pwn(void) { __builtin_puts("INJECTED"); } /*'
new comment_injection
printf "mode m {\n  show '%s' '%s' '%s'\n}\n" "$pad" "$payload" "$tail" \
    > "$dir/g.cli"
expect "keyword \"$(printf '%s' "$payload" | sed 's/"/\\"/g')\" help \"\""
run --Werror

new comment_close
printf "mode m {\n  '*/' \"End\"\n  'a**/' 'b*/*/'\n}\n" > "$dir/g.cli"
expect 'keyword "*/" help "End"' 'keyword "a**/" help ""' \
    'keyword "b*/*/" help ""'
run --Werror

new comment_open
printf "mode m {\n  '/*' \"Opens\"\n  'a/*/b' \"Both\"\n}\n" > "$dir/g.cli"
expect 'keyword "/*" help "Opens"' 'keyword "a/*/b" help "Both"'
run --Werror

new bool_texts
printf 'mode m {\n  set BOOL<*/int(pwn_bool);/*|off> "Either"\n}\n' > "$dir/g.cli"
expect 'boolean "*/int(pwn_bool);/*" "off" help "Either"'
run --Werror

# Trigraphs, quotes, line breaks and a backslash at the end, in help,
# prompts, action arguments and keywords.
new literals
cat > "$dir/g.cli" << 'EOF'
mode m prompt "p??/" {
    '??/' "a \" quote */ and a backslash at the end \\" -> act("??/\\")
    'a??=' "two\nlines\tand a tab" '???(' "x??/" -> act
    'tail\' "??'" 'x\' '\' "\\"
}
EOF
expect 'mode m prompt "p??/"' \
    'keyword "??/" help "a \" quote */ and a backslash at the end \\"' \
    'end arg "??/\\" help ""' \
    'keyword "a??=" help "two\012lines\011and a tab"' \
    'keyword "???(" help "x??/"' 'keyword "tail\\" help "??'"'"'"' \
    'keyword "x\\" help ""' 'keyword "\\" help "\\"'
run --Werror

# Control and non-ASCII bytes: octal escapes, which no next digit extends.
new bytes
printf "mode m {\n  'a\001b' 'caf\303\251' '\37712' 'x\rint(pwn_cr);' \"\342\200\224\"\n}\n" \
    > "$dir/g.cli"
expect 'keyword "a\001b" help ""' 'keyword "caf\303\251" help ""' \
    'keyword "\37712" help ""' \
    'keyword "x\015int(pwn_cr);" help "\342\200\224"'
run --Werror

# File names, of an include and of the grammar, land in the comments.
new file_names
mkdir -p "$dir/x*/int(pwn_top);" "$dir/a*/int(pwn_inc);" "$dir/q??"
printf 'subtree inc {\n  from_include "Inc"\n}\n' \
    > "$dir/a*/int(pwn_inc);/*.cli"
printf 'subtree tri {\n  from_trigraph\n}\n' > "$dir/q??/x??"
printf 'include "../../a*/int(pwn_inc);/*.cli"\ninclude "../../q??/x??"\nmode m {\n  go $inc $tri\n}\n' \
    > "$dir/x*/int(pwn_top);/*g.cli"
expect 'keyword "go" help ""' 'keyword "from_include" help "Inc"' \
    'keyword "from_trigraph" help ""'
run -- "$dir/x*/int(pwn_top);/*g.cli" --Werror

# The library's own callbacks, which the output leaves to cliparse.h.
new library_names
cat > "$dir/g.cli" << 'EOF'
nodetype word like WORD { parse = parser_sub_parse_string }
mode m {
    debug <0-9> -> parser_debug
    name $word -> parser_session_exit_action
}
EOF
expect 'keyword "debug" help ""' 'keyword "name" help ""'
run --Werror

# A subtree defined and never used: a warning, and output that compiles.
new unused_subtree
printf 'subtree spare {\n  spare "Unused"\n}\nmode m {\n  show "Show"\n}\n' \
    > "$dir/g.cli"
expect 'keyword "show" help "Show"'
run

[ $status = 0 ] && echo "$count grammars compile to data only"
exit $status
