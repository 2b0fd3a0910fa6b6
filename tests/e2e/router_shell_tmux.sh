#!/bin/bash
# Types a session into the demo shell running in a real terminal (a tmux pane
# of 80 columns and 24 rows) and checks the screen after every step: the
# rows the shell drew, the cursor's place, and at the end its exit status.
#
#   router_shell_tmux.sh <router-shell binary>
#
# The tmux server is private to this run (its own socket directory and
# socket name) and is killed on every way out.  Each check polls the screen
# until it shows what is expected or E2E_WAIT seconds (default 60) have
# passed, so a slow build (sanitizers, a loaded machine) only takes longer.
set -euo pipefail
shell=$1
wait_seconds=${E2E_WAIT:-60}

# shellcheck source=tmux_support.sh
. "$(dirname "$0")/tmux_support.sh"

tmux_ new-session -d -s "$pane" -x 80 -y 24 "$work/run" "$shell" "$work/status"
size=$(tmux_ display-message -p -t "$pane" '#{pane_width}x#{pane_height}')
[ "$size" = "80x24" ] || fail "start" "the pane is $size, not 80x24"

# Keys are sent only once the prompt shows: the shell flushes its output
# just before it reads a key, by which time the terminal is in raw mode.
expect_banner "start"

# A command.
type_text "show version"; type_keys Enter
expect_show_version "a command"

# Abbreviated words.
type_text "sh int br"; type_keys Enter
expect "an abbreviated command" --cursor 8 \
    "router> sh int br" \
    "Name     Address         Status" \
    "eth0     unassigned      up" \
    "eth1     unassigned      administratively down" \
    "eth2     unassigned      administratively down" \
    "mgmt0    192.168.0.1     up" \
    "" \
    "router>"

# TAB on a unique word completes it and adds the blank.
type_text "sh"; type_keys Tab
expect "TAB on a unique keyword" --cursor 13 "router> show"
type_text "int"; type_keys Tab
expect "TAB on a unique keyword after another" --cursor 24 \
    "router> show interfaces"

# TAB on an ambiguous word (the generated interface names): the choices,
# and their common prefix typed in.
type_text "e"; type_keys Tab
expect "TAB on an ambiguous word" --cursor 27 \
    "router> show interfaces e" \
    "                        ^" \
    "'e' is ambiguous.  Possible choices:" \
    "" \
    "    eth0                  Ethernet interface" \
    "    eth1                  Ethernet interface" \
    "    eth2                  Ethernet interface" \
    "" \
    "router> show interfaces eth"
type_text "1"; type_keys Enter
expect "the completed command" --cursor 8 \
    "router> show interfaces eth1" \
    "eth1 is administratively down" \
    "  Hardware address 02:00:5e:10:00:02, MTU 1500" \
    "" \
    "router>"

# '?' after a word lists what may follow, then redraws the line.
type_text "show ?"
expect_show_listing "'?' after a word"

# The kill key empties the line; '?' on the empty line lists the user
# commands only.
type_keys C-u
expect "the kill key" --cursor 8 "router>"
type_text "?"
expect "'?' in user mode" --cursor 8 \
    "router>" \
    "    enable                Privileged mode" \
    "    exit                  Leave the shell" \
    "    ping                  Send echo messages" \
    "    show                  Show running system information" \
    "    terminal              Terminal settings" \
    "" \
    "router>"

# A syntax error: the caret stands under the word.
type_text "show foo"; type_keys Enter
expect "a syntax error and its caret" --cursor 8 \
    "router> show foo" \
    "             ^" \
    "Syntax error at \`foo'." \
    "" \
    "router>"

# History: back twice, forward once, edit the recalled line and enter it.
type_keys C-p
expect "history: the newest line" --cursor 16 "router> show foo"
type_keys C-p
expect "history: the line before" --cursor 28 "router> show interfaces eth1"
type_keys C-n
expect "history: forward again" --cursor 16 "router> show foo"
type_keys BSpace BSpace BSpace; type_text "version"; type_keys Enter
expect_show_version "an edited line from the history"

# 'enable' reveals the privileged commands.
type_text "enable"; type_keys Enter
expect "enable" --cursor 8 "router> enable" "" "router#"
type_text "?"
expect "'?' in privileged mode" --cursor 8 \
    "router#" \
    "    configure             Enter configuration mode" \
    "    debug                 Debugging" \
    "    disable               Back to user mode" \
    "    enable                Privileged mode" \
    "    exit                  Leave the shell" \
    "    ping                  Send echo messages" \
    "    show                  Show running system information" \
    "    terminal              Terminal settings" \
    "" \
    "router#"

# Configuration mode and an interface's submode, each with its prompt.
type_text "conf t"; type_keys Enter
expect "configure terminal" --cursor 16 "router# conf t" "" "router(config)#"
type_text "?"
expect "'?' in configuration mode" --cursor 16 \
    "router(config)#" \
    "    clock                 Clock settings" \
    "    do                    Run an exec command" \
    "    enable                Enable settings" \
    "    end                   Back to exec mode" \
    "    exit                  Leave this mode" \
    "    hostname              Name this device" \
    "    interface             Configure an interface" \
    "    ip                    Internet protocol" \
    "    logging               Logging settings" \
    "    no                    Undo a setting" \
    "    router                Configure a routing process" \
    "" \
    "router(config)#"
type_text "interface eth1"; type_keys Enter
expect "interface mode" --cursor 19 "router(config)# interface eth1" "" \
    "router(config-if)#"

# A line longer than the row scrolls sideways instead of wrapping: "..."
# marks the hidden start, and the home key shows the start with "..." at
# the right instead.
description="Uplink to the \"core\" switch in rack 12, port 48, via patch 7"
long="description \"${description//\"/\\\"}\""
type_text "$long"
expect "a long line scrolls" "router(config-if)# ...*via patch 7\""
row=$(last_row)
if [ "${#row}" -gt 78 ] || [ "$(cursor)" != "${#row}" ]; then
    fail "a long line scrolls" "expected one row of at most 78 columns," \
         "the cursor after its last character"
fi
# The row shows the line's tail exactly: the "..." stands for what is cut.
tail_shown=${row#router(config-if)# ...}
[ "${long: -${#tail_shown}}" = "$tail_shown" ] ||
    fail "a long line scrolls" "the row does not show the line's tail"
type_keys C-a
expect "the home key on a long line" --cursor 19 \
    "router(config-if)# description \"Uplink to the \\\\\"core\\\\\" switch*..."
row=$(last_row)
[ "${#row}" -le 78 ] || fail "the home key on a long line" "the row wrapped"
type_keys C-e
expect "the end key on a long line" "router(config-if)# ...*via patch 7\""
type_keys Enter
expect "the long line entered" --cursor 19 "" "router(config-if)#"
type_text "no shut"; type_keys Enter
expect "a no form" --cursor 19 "router(config-if)# no shut" "" \
    "router(config-if)#"
type_text "mtu 9000"; type_keys Enter
expect "a setting" --cursor 19 "router(config-if)# mtu 9000" "" \
    "router(config-if)#"

# An exec command from configuration mode.
type_text "do show interfaces eth1"; type_keys Enter
expect "do" --cursor 19 \
    "router(config-if)# do show interfaces eth1" \
    "eth1 is up" \
    "  Description: $description" \
    "  Hardware address 02:00:5e:10:00:02, MTU 9000" \
    "" \
    "router(config-if)#"

# A recalled long line shows its end, the cursor 7 columns from the edge.
type_keys C-p C-p C-p C-p
expect "a long line from the history" --cursor 73 \
    "router(config-if)# ...*via patch 7\""
type_keys C-u
expect "the kill key on a long line" --cursor 19 "router(config-if)#"

# Straight from one submode to another; exit climbs one mode, end all.
type_text "router ospf 7"; type_keys Enter
expect "router mode" --cursor 23 "router(config-router)#"
type_text "network 10.0.0.0 0.0.0.255 area 0"; type_keys Enter
type_text "exit"; type_keys Enter
expect "exit to configuration mode" --cursor 16 "router(config-router)# exit" "" \
    "router(config)#"
type_text "hostname edge"; type_keys Enter
expect "a new host name in the prompt" --cursor 14 "edge(config)#"
type_text "no hostname"; type_keys Enter
expect "its no form" --cursor 16 "router(config)#"
type_text "interface loopback 2"; type_keys Enter
type_text "end"; type_keys Enter
expect "end" --cursor 8 "router(config-if)# end" "" "router#"

# The configuration as the commands that recreate it, a page at a time:
# space shows the next page, q drops the rest.
type_text "show running-config"; type_keys Enter
expect "show running-config, its first page" \
    "router# show running-config" "hostname router" "no enable secret" \
    "clock timezone UTC 0" "no logging console-commands" "!" \
    "interface eth0" " no description" " no ip address" \
    " mac-address 02:00:5e:10:00:01" " mtu 1500" " no shutdown" "!" \
    "interface eth1" \
    " description \"Uplink to the \\\\\"core\\\\\" switch in rack 12, port 48, via patch 7\"" \
    " no ip address" " mac-address 02:00:5e:10:00:02" " mtu 9000" \
    " no shutdown" "!" "interface eth2" " no description" " no ip address" \
    "--More--"
type_keys Space
expect "the next page" --cursor 8 \
    "!" "router ospf 7" " network 10.0.0.0 0.0.0.255 area 0" "!" "end" "" \
    "router#"
type_text "show running-config"; type_keys Enter
expect "paged again" "--More--"
type_keys q
expect "q drops the rest" --cursor 8 " no ip address" "" "router#"

# Filters after "|", and no paging after terminal length 0.
type_text "show running-config | include ^(interface|router)"; type_keys Enter
expect "| include" --cursor 8 \
    "router# show running-config | include ^(interface|router)" \
    "interface eth0" "interface eth1" "interface eth2" "interface mgmt0" \
    "interface loopback 2" "router ospf 7" "" "router#"
type_text "show run | begin ^router | count"; type_keys Enter
expect "| begin, | count" --cursor 8 "Number of lines: 4" "" "router#"
type_text "terminal length 0"; type_keys Enter
type_text "show running-config"; type_keys Enter
expect "terminal length 0" --cursor 8 \
    "router ospf 7" " network 10.0.0.0 0.0.0.255 area 0" "!" "end" "" \
    "router#"

# Control-Z runs the line and ends configuration mode, from a submode too.
type_text "configure terminal"; type_keys Enter
type_text "interface eth0"; type_keys Enter
type_text "shutdown"; type_keys C-z
expect "Control-Z" --cursor 8 "router(config-if)# shutdown" "" "router#"
type_text "show interfaces brief | include eth0"; type_keys Enter
expect "the line ended by Control-Z ran" --cursor 8 \
    "eth0     unassigned      administratively down" "" "router#"

# Back to user mode, then leave.
type_text "disable"; type_keys Enter
expect "disable" --cursor 8 "router# disable" "" "router>"
type_text "exit"; type_keys Enter
expect_clean_exit
