#!/bin/bash
# cliparse-try on a real terminal (a tmux pane of 80x24): the grammar's
# modes and prompts, its commands printed with their captures, '?' and TAB,
# an output filter, and Control-D ending it with status 0.
#
#   cliparse_try_tmux.sh <cliparse-try binary> <grammar.cli>
#
# Each check polls the screen for up to E2E_WAIT seconds (default 60).
set -euo pipefail
try=$(realpath "$1")
grammar=$(realpath "$2")
wait_seconds=${E2E_WAIT:-60}
pane="try"

# shellcheck source=tmux_support.sh
. "$(dirname "$0")/tmux_support.sh"

type_line() { type_text "$1"; type_keys Enter; }

cat > "$work/try" <<RUN
#!/bin/sh
"$try" "$grammar" --level 15
status=\$?
echo "\$status" > "$work/status.new" && mv "$work/status.new" "$work/status"
RUN
chmod +x "$work/try"

tmux_ new-session -d -s "$pane" -x 80 -y 24 "$work/try"
expect "banner" --cursor 6 \
    "cliparse-try: $grammar, mode exec, level 15; Control-D ends." \
    "exec>"

type_line "show interfaces brief"
expect "a command and its capture" --cursor 6 \
    "exec> show interfaces brief" \
    "show_interfaces brief=true" \
    "" \
    "exec>"

type_text "show ru"
type_keys Tab
expect "TAB completes" --cursor 26 "exec> show running-config"
type_keys C-u
type_line "ping 192.0.2.1 count 3 | include count"
expect "an output filter" --cursor 6 \
    "exec> ping 192.0.2.1 count 3 | include count" \
    "ping address=192.0.2.1 count=3" \
    "" \
    "exec>"

type_text "terminal ?"
expect "'?' lists" --cursor 15 \
    "    length                Lines on a page" \
    "    monitor               Show notices on this terminal" \
    "    no                    Undo a setting" \
    "" \
    "exec> terminal"
type_keys C-u

type_line "show foo"
expect "an error and its caret" --cursor 6 \
    "exec> show foo" \
    "           ^" \
    "Syntax error at \`foo'." \
    "" \
    "exec>"

type_keys C-d
expect_clean_exit
