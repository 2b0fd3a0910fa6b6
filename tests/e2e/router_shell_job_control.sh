#!/bin/bash
# The demo shell as a job of an interactive bash in a tmux pane, stopped
# and brought back as a person does it: stopped by SIGTSTP while a line is
# half typed, the terminal is cooked again for bash; after `fg` it is raw
# as the shell's read had it (no ISIG: Control-C is the editor's cancel key,
# not a signal), the half-typed row is drawn again and the line goes on.
#
#   router_shell_job_control.sh <router-shell binary>
set -euo pipefail
shell=$(realpath "$1")
wait_seconds=${E2E_WAIT:-60}

# shellcheck source=tmux_support.sh
. "$(dirname "$0")/tmux_support.sh"

tmux_ new-session -d -s "$pane" -x 80 -y 24 \
    env PS1='$ ' bash --norc --noprofile --noediting -i
expect "bash" '$'
tty=$(tmux_ display-message -p -t "$pane" '#{pane_tty}')
bash_pid=$(tmux_ display-message -p -t "$pane" '#{pane_pid}')

# The terminal's local modes, one word each ("icanon" or "-icanon", ...).
modes() { stty -F "$tty" -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|isig)' | tr '\n' ' '; }
expect_modes() { # STEP MODES
    local deadline=$((SECONDS + wait_seconds))
    until [ "$(modes)" = "$2 " ]; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "$1" "expected the modes '$2', not '$(modes)'"
        sleep 0.1
    done
    echo "ok: $1: $2"
}

type_text "$shell"; type_keys Enter
expect_banner "the shell starts as a job"
type_text "show ver"
expect "a half-typed line" --cursor 16 "router> show ver"
expect_modes "raw while the line is read" "-isig -icanon -echo"
demo_pid=$(pgrep -P "$bash_pid")

kill -TSTP "$demo_pid"
expect "stopped" '\[1\]+*Stopped*' '$'
expect_modes "cooked while stopped" "isig icanon echo"

type_text "fg"; type_keys Enter
expect "fg: the row drawn again" --cursor 16 "router> show ver"
expect_modes "raw again" "-isig -icanon -echo"
type_text "sion"; type_keys Enter
expect_show_version "the line goes on"
type_text "show xyz"; type_keys C-c
expect "Control-C is still the cancel key" --cursor 8 "router> show xyz^C" "router>"

type_text "exit"; type_keys Enter
expect "the shell ends" '$'
kill -0 "$demo_pid" 2>/dev/null && fail "exit" "the shell is still running"
expect_modes "bash's terminal" "isig icanon echo"
