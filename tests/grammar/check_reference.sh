#!/bin/bash
# cliparse-gen's command reference: the demo's Markdown byte for byte the
# committed reference/router.md (UPDATE=1 rewrites it after a deliberate
# change), its manual page read by groff without a warning; hidden words
# left out; a grammar of hostile texts (markup, roff requests, backticks,
# control bytes, bytes of no UTF-8) gives escaped text only; a reference
# alone writes no C.
# With the build's own reference of the demo (the router_reference target)
# named too, that is checked the same way.
#   check_reference.sh CLIPARSE-GEN SOURCE_DIR [BUILT.md BUILT.7]
set -uo pipefail
gen="$1" src="$2" built_md="${3:-}" built_man="${4:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_reference: $*" >&2; exit 1; }
golden="$src/tests/grammar/reference/router.md"

"$gen" "$src/examples/router.cli" --reference-md "$work/router.md" \
    --reference-man "$work/router.7" || fail "the demo's reference failed"
if [ "${UPDATE:-}" = 1 ]; then
    cp "$work/router.md" "$golden"
else
    diff -u "$golden" "$work/router.md" >&2 || fail "the demo's reference changed"
fi
[ ! -e "$work/router.c" ] || fail "a reference alone wrote C"

# groff reads every page without a warning, as the terminal shows it.
groff_clean() {
    local warnings
    warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww "$1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$1: $warnings"
}
groff_clean "$work/router.7"
if [ -n "$built_md" ]; then
    diff -u "$golden" "$built_md" >&2 || fail "the built reference $built_md differs"
    groff_clean "$built_man"
fi
# Every word of a command that needs a privilege is in its syntax.
grep -qx '### `show running-config`' "$work/router.md" &&
    grep -A2 -x '### `show running-config`' "$work/router.md" | grep -qx 'Privilege 15.' ||
    fail "no privilege for show running-config"

# Hostile texts: each one's escaped form, and no line of the page that
# begins a request other than the writer's own.
printf '%s\n' \
    'mode exec prompt ".SH x\\ \"q\" " {' \
    '    show "<b>b</b> *x* _y_ [l](http://e) | a | `c` &amp; \\fB\n.TH evil" evil "'$'\x01\x7f''\t ctl" -> a' \
    "    '.TH' \". starts a request\" -> b \"' quote; "$'\xc3\xa9'" "$'\xff\xfe'" bad\"" \
    "    'a\`\`b\`' \"\`tick\`\" 'back\\slash' \"x\" -> c" \
    '    hidden %hidden "gone" -> d' \
    '    show secret %hidden "gone too" -> e' \
    '}' >"$work/h.cli"
"$gen" "$work/h.cli" --reference-md "$work/h.md" --reference-man "$work/h.7" ||
    fail "the hostile grammar's reference failed"
groff_clean "$work/h.7"
while IFS= read -r line; do
    grep -qxF -- "$line" "$work/h.md" || fail "h.md lacks: $line$(printf '\n')$(cat "$work/h.md")"
done <<'LINES'
Prompt: `.SH x\ "q" `
- `show`: \<b\>b\</b\> \*x\* \_y\_ \[l\]\(http://e\) \| a \| \`c\` \&amp; \\fB\\n\.TH evil
- `evil`: \\x01\\x7f\\t ctl
### `.TH`
' quote; é \\xff\\xfe bad
### ```a``b` back\slash```
- ``` a``b` ```: \`tick\`
LINES
while IFS= read -r line; do
    grep -qxF -- "$line" "$work/h.7" || fail "h.7 lacks: $line$(printf '\n')$(cat "$work/h.7")"
done <<'LINES'
\&Prompt: \fB\&.SH x\e "q" \fR
\&<b>b</b> *x* _y_ [l](http://e) | a | `c` &amp; \efB\en.TH evil
\&\ex01\ex7f\et ctl
\fB\&.TH\fR
\&' quote; \[u00E9] \exff\exfe bad
\fB\&back\eslash\fR
LINES
requests=$(grep -E "^[.']" "$work/h.7" | grep -vE '^\.(\\"|TH|SH|PP|TP|RS|RE|br)( |$)')
[ -z "$requests" ] || fail "text read as requests: $requests"
! grep -q 'gone' "$work/h.md" "$work/h.7" || fail "a hidden word is in the reference"
! LC_ALL=C grep -q $'[\x01\x7f\xff]' "$work/h.md" "$work/h.7" || fail "a raw control byte or bad byte is in the output"
# Subtrees written in place inside others multiply: eleven levels of eight
# ways give 8^11 paths, and the reference stays within its bound.
{
    printf 'subtree s0 {\n  a "A"\n  b "B"\n}\n'
    for k in $(seq 1 11); do
        printf 'subtree s%d {\n' "$k"
        for j in $(seq 0 7); do printf '  w%d "x" $s%d\n' "$j" $((k - 1)); done
        printf '}\n'
    done
    printf 'mode exec {\n  go "Go" $s11 -> go\n}\n'
} >"$work/wide.cli"
"$gen" "$work/wide.cli" --reference-md "$work/wide.md" 2>/dev/null || fail "the wide grammar's reference failed"
size=$(stat -c %s "$work/wide.md")
[ "$size" -lt 16777216 ] || fail "the wide grammar's reference has $size bytes"
grep -q '^### `go (w0 ' "$work/wide.md" || fail "the wide grammar's command is missing"
echo "references match"
