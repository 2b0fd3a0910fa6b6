#!/bin/bash
# cliparse-try on its own grammar (try/shop.cli): the passing test file
# passes; each kind of difference (an action, a capture, a caret, an error
# text, a '?' listing, TAB's result, a row missing or left over) fails with
# the case's line and a diff; hostile test files are refused with exit
# status 2 and a reason; a grammar with errors is refused too.
# And the test file of docs/grammar.md passes against the grammar it names
# (the first sample of the language), and fails as the document says.
#   check_try.sh CLIPARSE-TRY DIR GRAMMAR_MD
set -uo pipefail
try="$1" dir="$2" doc="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_try: $*" >&2; exit 1; }
grammar="$dir/shop.cli" pass="$dir/pass.clitest"

"$try" --test "$pass" "$grammar" >"$work/out" 2>&1 || fail "the passing file failed: $(cat "$work/out")"
grep -qx "$pass: 19 cases, 0 failed" "$work/out" || fail "no summary: $(cat "$work/out")"

# A file of lines gives the test file back.
grep -v '^[^>@#]' "$pass" | grep -v '^$' | sed 's/^> //' >"$work/lines"
"$try" --lines "$work/lines" "$grammar" >"$work/recorded" || fail "--lines failed"
diff -u "$pass" "$work/recorded" >&2 || fail "--lines did not give the test file back"

# Each mismatch: a sed command on the passing file, the case it changes, and
# the "- " and "+ " lines the report must hold.
while IFS='|' read -r change case want got; do
    sed "$change" "$pass" >"$work/bad.clitest"
    line=$(grep -nxF -- "$case" "$pass" | head -1 | cut -d: -f1)
    "$try" --test "$work/bad.clitest" "$grammar" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 1 ] || fail "'$change': status $status, not 1"
    grep -qxF -- "$work/bad.clitest:$line: $case: the rows differ (- expected, + shown)" "$work/err" ||
        fail "'$change': no report at line $line: $(cat "$work/err")"
    [ -z "$want" ] || grep -qxF -- "- $want" "$work/err" || fail "'$change': no '- $want': $(cat "$work/err")"
    [ -z "$got" ] || grep -qxF -- "+ $got" "$work/err" || fail "'$change': no '+ $got': $(cat "$work/err")"
    grep -qx "$work/bad.clitest: 19 cases, 1 failed" "$work/out" || fail "'$change': summary $(cat "$work/out")"
done <<'TABLE'
s/^show_price id=12$/show_prices id=12/|> show price 12|show_prices id=12|show_price id=12
s/item="green apples"/item="green"/|> sell 3 "green apples" discount -10|sell count=3 item="green" percent=-10|sell count=3 item="green apples" percent=-10
s/ gateway=10.0.0.1$//|> route 10.0.0.0 255.0.0.0 via 10.0.0.1|add_route prefix=10.0.0.0 mask=255.0.0.0|add_route prefix=10.0.0.0 mask=255.0.0.0 gateway=10.0.0.1
s/^             \^$/            ^/|> show price 1001|            ^|             ^
s/^Syntax error at .1001'\.$/Syntax error./|> show price 1001|Syntax error.|Syntax error at `1001'.
/^    stock  *The stock$/d|> show ?||    stock                 The stock
s/^= show$/= shop/|> sh<TAB>|= shop|= show
s/^set_open(1)$/set_open(1)\nset_open(2)/|> open|set_open(2)|
s/^set_close("now") now=true$//|> close now||set_close("now") now=true
TABLE

# A generator offers the words a test gives it, valued 1, 2, ... in order,
# and none again when it is given none.
printf 'generator names = gen_names\nmode m {\n  use "Use" $names:which "A name" -> use\n}\n' >"$work/gen.cli"
printf '%s\n' '> use x' '      ^' "Syntax error at \`x'." '@words names alpha beta' \
    '> use beta' 'use which=2' '> use a<TAB>' '= use alpha' '@words names' '> use alpha' \
    '      ^' "Syntax error at \`alpha'." >"$work/gen.clitest"
"$try" --test "$work/gen.clitest" "$work/gen.cli" >"$work/out" 2>&1 || fail "a generator's words: $(cat "$work/out")"

# Hostile or malformed test files: refused with status 2 and the reason.
# refused GRAMMAR < TABLE: each row a test file's text (printf) and the
# reason.
refused() {
    while IFS='|' read -r content reason; do
        printf "$content" >"$work/hostile.clitest"
        "$try" --test "$work/hostile.clitest" "$1" >/dev/null 2>"$work/err"
        status=$?
        [ "$status" = 2 ] || fail "'$content': status $status, not 2"
        grep -qF -- "$reason" "$work/err" || fail "'$content': not '$reason': $(cat "$work/err")"
    done
}
long=$(printf '%02000d' 0)
refused "$grammar" <<TABLE
> $long\n|:1: refused: a line longer than 1024 bytes
> show\\tstock\n|:1: refused: a control byte (write TAB as <TAB>)
> show\\0\n|:1: refused: a control byte
> open\n\\033[2J\n|:2: refused: a control byte
|: refused: no typed line ("> LINE") in the file
# comments only\n\n|: refused: no typed line ("> LINE") in the file
show_stock\n> show stock\n|:1: refused: a row that follows no typed line
> open\nset_open(1)\n@mode back\n|:3: refused: no typed line ("> LINE") after the directive
@mode back\nstray row\n> count\n|:2: refused: a row that follows no typed line
@frobnicate\n> open\n|:1: refused: unknown directive (@mode NAME, @level N, @words NAME WORD...)
@mode nowhere\n> open\n|:1: refused: no mode "nowhere" in the grammar
@level -1\n> open\n|:1: refused: a level is a number from 0 to 1000000
@level 99999999999999999999\n> open\n|:1: refused: a level is a number from 0 to 1000000
@words nowhere a b\n> open\n|:1: refused: no generator "nowhere" in the grammar
@words\n> open\n|:1: refused: unknown directive
@words  \n> open\n|:1: refused: @words names no generator
TABLE
# A generator's words: too long, quoted, too many.
many=$(seq -s ' ' 1 65)
refused "$work/gen.cli" <<TABLE
@words names abcdefghijabcdefghijabcdefghijab\n> use x\n|:1: refused: a word of at most 31 bytes
@words names a\"b\n> use x\n|:1: refused: a word of at most 31 bytes, with no quote or backslash: "a\\"b"
@words names $many\n> use x\n|:1: refused: more than 64 words
TABLE

head -c 8388609 /dev/zero | tr '\0' '#' | fold -w 1000 >"$work/big.clitest"
"$try" --test "$work/big.clitest" "$grammar" >/dev/null 2>"$work/err"
[ $? = 2 ] && grep -qF "refused: more than 8388608 bytes" "$work/err" || fail "9 MB: $(cat "$work/err")"
yes '# a comment' | head -100001 >"$work/many.clitest"
"$try" --test "$work/many.clitest" "$grammar" >/dev/null 2>"$work/err"
[ $? = 2 ] && grep -qF "refused: more than 100000 lines" "$work/err" || fail "100001 lines: $(cat "$work/err")"
"$try" --test "$work/missing.clitest" "$grammar" >/dev/null 2>"$work/err"
[ $? = 2 ] && grep -qF "missing.clitest: cannot read it" "$work/err" || fail "a missing file: $(cat "$work/err")"
"$try" --test "$work" "$grammar" >/dev/null 2>"$work/err"
[ $? = 2 ] || fail "a folder as the test file: $(cat "$work/err")"

# A grammar with an error, an unknown mode, a bad command line.
printf 'mode m {\n  show <9-1> -> f\n}\n' >"$work/bad.cli"
"$try" --test "$pass" "$work/bad.cli" >/dev/null 2>"$work/err"
[ $? = 2 ] && grep -qF "bad.cli:2:8: error:" "$work/err" || fail "a bad grammar: $(cat "$work/err")"
"$try" --mode nowhere --test "$pass" "$grammar" >/dev/null 2>"$work/err"
[ $? = 2 ] && grep -qF 'has no mode "nowhere"' "$work/err" || fail "--mode nowhere: $(cat "$work/err")"
"$try" --test "$pass" >/dev/null 2>&1
[ $? = 2 ] || fail "no grammar named: not status 2"
"$try" --help | grep -q -- '--test FILE' || fail "--help names no --test"
# The document's sample: its first grammar and the test file after it.
awk '/^```cli$/ { f = 1; next } /^```$/ { if (f) exit } f' "$doc" >"$work/show.cli"
awk '/^```text$/ { f = 1; next } /^```$/ { if (f) exit } f' "$doc" >"$work/show.clitest"
(cd "$work" && "$try" --test show.clitest show.cli) >"$work/out" 2>&1 ||
    fail "the document's test file: $(cat "$work/out")"
grep -qx "show.clitest: 4 cases, 0 failed" "$work/out" || fail "the document's summary: $(cat "$work/out")"
sed -i 's/^show_version$/show_versions/' "$work/show.clitest"
(cd "$work" && "$try" --test show.clitest show.cli) >/dev/null 2>"$work/err"
printf '%s\n' "show.clitest:2: > show version: the rows differ (- expected, + shown)" \
    "- show_versions" "+ show_version" | diff - "$work/err" >&2 ||
    fail "the document's mismatch report"
exit 0
