#!/bin/bash
# The demo shell with --pager in a real terminal (a tmux pane of 80 columns
# and 10 rows): --More-- and each of its keys, the prompt clean after q,
# the filters with their help and completion, and the page following a
# resize, as a person sees them.
#
#   pager_tmux.sh <router-shell binary>
set -euo pipefail
shell=$1
wait_seconds=${E2E_WAIT:-60}
command -v tmux >/dev/null || { echo "tmux is needed for this test" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cliparse-pager.XXXXXX")
socket="cliparse-pager-$$"
unset TMUX
export TMUX_TMPDIR="$work"
tmux_() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() { tmux_ kill-server >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
cat > "$work/tmux.conf" <<'CONF'
set -g default-size 80x10
set -g status off
set -g default-terminal screen
CONF

screen() { tmux_ capture-pane -p -t demo | sed 's/ *$//'; }
# Polls until the check (a command and its arguments) holds, or fails with
# the message and the screen after E2E_WAIT seconds.
wait_for() {
    local message=$1 deadline=$((SECONDS + wait_seconds))
    shift
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "$message"; screen; exit 1
        fi
        sleep 0.1
    done
}
has_text() { screen | grep -qF -- "$1"; }
has_row() { screen | grep -qxF -- "$1"; }
last_row_is() { [ "$(screen | awk 'NF { last = $0 } END { print last }')" = "$1" ]; }
expect() { wait_for "not on the screen: $1" has_text "$1"; }
expect_row() { wait_for "no row: $1" has_row "$1"; }
expect_last() { wait_for "last row is not: $1" last_row_is "$1"; }
keys() { tmux_ send-keys -t demo "$@"; }

# On a pipe the pager never stops, and the filters still apply.
piped=$(printf 'show interfaces\nshow interfaces | include MTU | count\nexit\n' |
        "$shell" --pager --length 3)
case $piped in
    *--More--*) echo "--More-- on a pipe"; exit 1 ;;
esac
echo "$piped" | grep -qx "  Internet address 192.168.0.1/24" ||
    { echo "output cut on a pipe: $piped"; exit 1; }
echo "$piped" | grep -qx "Number of lines: 4" ||
    { echo "no count on a pipe: $piped"; exit 1; }

tmux_ new-session -d -s demo -x 80 -y 10 "$shell --pager"
expect_last "router>"

# Ten lines on a pane of ten rows: the first page, then each key.
keys "show interfaces" Enter
expect_last "--More--"
screen | grep -qF "router> show interfaces" || { echo "command scrolled off"; exit 1; }
expect "  Description: Management port"
keys Enter
expect "  Hardware address 02:00:5e:10:00:04, MTU 1500"
expect_last "--More--"
keys q
expect_last "router>"
if screen | grep -qF -e "--More--" -e "Internet address"; then
    echo "q left --More-- or did not discard the rest"; screen; exit 1
fi

keys "show interfaces" Enter
expect_last "--More--"
keys Space
expect "  Internet address 192.168.0.1/24"
expect_last "router>"

# Filters: the listing after "|", completion, and the filtered output.
keys C-l
keys "show interfaces ?"
expect "    |                     Output modifiers"
keys C-u "show interfaces | ?"
expect "    count                 Count the lines of the output"
expect "    include               Include lines that match"
keys "inc" Tab
expect_last "router> show interfaces | include"
keys "mgmt" Enter
expect_row "mgmt0 is up"
expect_last "router>"
keys "show interfaces | count" Enter
expect_row "Number of lines: 10"
keys "show interfaces | include (" Enter
expect "Bad regular expression '(': Unmatched ( or \\(."

# The page follows a resize of the terminal: seven rows hold the command,
# five lines and --More--.
tmux_ resize-window -t demo -y 7
keys "show interfaces" Enter
expect_last "--More--"
if screen | grep -qF "mgmt0"; then
    echo "the page did not follow the resize"; screen; exit 1
fi
keys q
expect_last "router>"
keys "exit" Enter
echo "pager in tmux: ok"
