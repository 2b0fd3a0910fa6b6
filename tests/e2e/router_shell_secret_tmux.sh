#!/bin/bash
# The enable secret typed into the demo shell in a real terminal (a tmux
# pane) with the parser's trace at its highest level: the trace, which shows
# every word it matches, stops at `secret` for the rest of the line whether
# the line is entered, fails, or is completed with TAB or listed with '?',
# and comes back on the next line; no line that carried a secret stays in
# the history, not even one the tokenizer refused (its quote left open),
# which Up does not bring back.  The secret may show only where it was
# typed: on the rows of the prompt.
#
#   router_shell_secret_tmux.sh <router-shell binary>
set -euo pipefail
shell=$1
wait_seconds=${E2E_WAIT:-60}
pane="secret"

# shellcheck source=tmux_support.sh
. "$(dirname "$0")/tmux_support.sh"

tmux_ new-session -d -s "$pane" -x 80 -y 24 "$work/run" "$shell" "$work/status"
expect_banner "start"

# No paging: the trace is long.
type_text "terminal length 0"; type_keys Enter
type_text "enable"; type_keys Enter
type_text "configure terminal"; type_keys Enter
type_text "do debug parser 9"; type_keys Enter
expect "the trace on" --cursor 16 "router(config)#"

type_text "enable secret S3cret-entered"; type_keys Enter
expect "a secret entered" --cursor 16 \
    "\*\*\* trace off to the end of the line: it holds a secret" "" \
    "\*\*\* clean up all dynmaic subtrees." "" "router(config)#"
type_text "enable secret S3cret-failed extra"; type_keys Enter
expect "a line with a secret that fails" --cursor 16 \
    "Syntax error at \`extra'." "" "router(config)#"
type_text "enable secret S3cret-completed"; type_keys Tab
expect "TAB after a secret" --cursor 46 \
    "router(config)# enable secret S3cret-completed"
type_keys C-u
type_text "enable secret S3cret-listed ?"
expect "'?' after a secret" --cursor 44 \
    "    |                     Output modifiers" "" \
    "router(config)# enable secret S3cret-listed"
type_keys C-u

# The next line is traced again.
type_text "hostname edge"; type_keys Enter
expect "the trace back on the next line" --cursor 14 "edge(config)#"
history=$(tmux_ capture-pane -p -J -S - -t "$pane")
grep -q "word = 'edge'" <<< "$history" ||
    fail "the trace back on the next line" "no trace of the word 'edge'"

type_text "do debug parser 0"; type_keys Enter
type_text 'enable secret "S3cret-unclosed'; type_keys Enter
expect "a refused line with a secret" --cursor 14 \
    "No closing quote found in line." "" "edge(config)#"
type_keys Up
expect "Up after the refused line" --cursor 31 \
    "edge(config)# do debug parser 0"
type_keys C-u
type_text "do show history"; type_keys Enter
expect "the history" --cursor 14 \
    "  terminal length 0" "  enable" "  configure terminal" \
    "  do debug parser 9" "  hostname edge" \
    "  do debug parser 0" "  do show history" "" "edge(config)#"

# Every row that shows a secret is a row of the prompt: the line as typed.
history=$(tmux_ capture-pane -p -J -S - -t "$pane")
leaks=$(grep 'S3cret' <<< "$history" |
    grep -v '^\(router\|edge\)(config)# enable secret "\?S3cret' || true)
[ -z "$leaks" ] || fail "the secret outside the typed line" "$leaks"
[ "$(grep -c 'trace off to the end of the line' <<< "$history")" -ge 4 ] ||
    fail "the trace's note" "fewer than four lines stopped the trace"

type_text "end"; type_keys Enter
type_text "exit"; type_keys Enter
expect_clean_exit
