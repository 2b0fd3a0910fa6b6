#!/bin/bash
# The editor's options in the demo shell, typed as a person types them into
# a real terminal (a tmux pane, 80x24 at the start): arrow, Home, End and
# Delete keys, word motions, Control-C, UTF-8 text, a window resize, notices
# above the line, the enable password and Control-Z, and `show history`.
# The screen is checked after every step.
#
#   editor_options_tmux.sh <router-shell binary>
set -euo pipefail
shell=$1
wait_seconds=${E2E_WAIT:-60}
pane="options"

# shellcheck source=tmux_support.sh
. "$(dirname "$0")/tmux_support.sh"

tmux_ new-session -d -s "$pane" -x 80 -y 24 "$work/run" "$shell" "$work/status"
expect "start" --cursor 8 "router>"

# Arrow keys, Home and End move over the line; Delete takes the character
# under the cursor.
expect_motion_keys
type_keys M-b
expect "Alt-b" --cursor 13 "router> show version"
type_keys M-f
expect "Alt-f" --cursor 20 "router> show version"

# Control-C gives up the line for a fresh prompt.
type_text " xyz"; type_keys C-c
expect "Control-C" --cursor 8 "router> show version xyz^C" "router>"

# Up and Down walk the history.
type_text "show clock"; type_keys Enter
expect "a command" --cursor 8 "" "router>"
type_text "sh"; type_keys Up
expect "Up" --cursor 18 "router> show clock"
type_keys Down
expect "Down: the line being typed comes back" --cursor 10 "router> sh"
type_keys C-u

# UTF-8: a double-width character is one character of two columns.
type_text "show 中文é"; type_keys BSpace
expect "UTF-8: erase" --cursor 17 "router> show 中文"
type_keys Left
expect "UTF-8: Left over a wide character" --cursor 15 "router> show 中文"
type_keys C-u

# A window resize redraws the row at the new width with the cursor in view.
long="ping 1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
type_text "$long"
expect "a long line" --cursor 64 "router> ...*0123456789"
tmux_ resize-window -t "$pane" -x 40
expect "narrower" --cursor 25 "router> ...WXYZ0123456789"
tmux_ resize-window -t "$pane" -x 80
type_keys Home
expect "wider again" --cursor 8 "router> ping 1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ..."
type_keys C-u

# Notices print above the line being typed, which comes back as it was.
type_text "terminal monitor"; type_keys Enter
type_text "show ver"; type_keys Left
expect "a notice above the line" --cursor 15 \
    "%SYS-5-NOTICE: monitor notice at *" "router> show ver"
type_keys C-u
type_text "terminal no monitor"; type_keys Enter
expect "notices off" --cursor 8 "router> terminal no monitor" "" "router>"

# The enable password is read without echo and kept out of the history.
type_text "enable"; type_keys Enter
expect "enable" --cursor 8 "router#"
type_text "configure terminal"; type_keys Enter
type_text "enable secret s3cret"; type_keys Enter
type_text "do show running-config | include secret"; type_keys C-u
type_text "end"; type_keys Enter
type_text "disable"; type_keys Enter
type_text "enable"; type_keys Enter
expect "the password prompt" --cursor 10 "router> enable" "Password:"
type_text "wrong"; type_keys Enter
expect "a wrong password" --cursor 8 "Password:" "% Access denied" "" "router>"
type_text "enable"; type_keys Enter
type_text "s3cret"; type_keys Enter
expect "the right password" --cursor 8 "Password:" "" "router#"

# Control-Z runs the line and ends configuration mode.
type_text "configure terminal"; type_keys Enter
type_text "hostname edge"; type_keys C-z
expect "Control-Z" --cursor 6 "router(config)# hostname edge" "" "edge#"

type_text "show history"; type_keys Enter
expect "show history" --cursor 6 \
    "  configure terminal" "  end" "  disable" "  enable" \
    "  configure terminal" "  hostname edge" "  show history" "" "edge#"
if screen | sed -n '/# show history$/,$p' | grep -q s3cret; then
    fail "show history" "the password is in the history"
fi

# `enable secret` alone asks for the new password twice, unseen.
type_text "configure terminal"; type_keys Enter
type_text "enable secret"; type_keys Enter
expect "the new password prompt" --cursor 14 "edge(config)# enable secret" \
    "New password:"
type_text "n3w"; type_keys Enter
expect "asked again" --cursor 7 "New password:" "Again:"
type_text "n3w"; type_keys Enter
expect "the new password set" --cursor 14 "Again:" "" "edge(config)#"
type_text "end"; type_keys Enter
type_text "disable"; type_keys Enter
type_text "enable"; type_keys Enter
type_text "n3w"; type_keys Enter
expect "the new password" --cursor 6 "Password:" "" "edge#"
if screen | grep -q n3w; then
    fail "the new password" "the password was echoed"
fi

type_text "exit"; type_keys Enter
expect_clean_exit
