#!/bin/bash
# The modes shell in a real terminal (a tmux pane of 80x24): the prompt
# follows the modes as a person types (configure, interface, exit,
# Control-Z), the mode's own error shows under its prompt; then the same
# pane runs a command file with comments, blank lines and errors, echoing
# each line, and the shell's exit status tells that a line failed.
#
#   modes_shell_tmux.sh <modes-shell binary>
#
# Each check polls the screen for up to E2E_WAIT seconds (default 60).
set -euo pipefail
shell=$(realpath "$1")
wait_seconds=${E2E_WAIT:-60}
pane="modes"

# shellcheck source=tmux_support.sh
. "$(dirname "$0")/tmux_support.sh"

type_line() { type_text "$1"; type_keys Enter; }

cat > "$work/startup.cfg" <<'CFG'
! startup configuration
hostname edge

configure terminal
interface eth0
  # the uplink
  mtu 1500
  ip address 10.0.0.1
  mtu 99999
  ip address 1.2.3.400
end
show mode
CFG
cat > "$work/modes" <<RUN
#!/bin/sh
cd "$work"
"$shell"
"$shell" -k -e startup.cfg
echo "exit status \$?"
# The pane stays alive for the last check: tmux may be slow to reap it.
exec sleep 600
RUN
chmod +x "$work/modes"
tmux_ new-session -d -s "$pane" -x 80 -y 24 "$work/modes"

expect "start" "router#"
type_line "configure terminal"
expect "configure" "router#configure terminal" "" "router(config)#"
type_line "interface eth0"
expect "a mode with a value" "router(config)#interface eth0" "" \
    "router(config-if)#"
type_line "show mode"
expect "an exec command from config-if" "router(config-if)#show mode" \
    "mode exec" "" "router(config-if)#"
type_line "show"
expect "the mode's own error" "router(config-if)#show" \
    "                  ^" "Syntax error at \`show'." "" "router(config-if)#"
type_line "exit"
expect "exit" "router(config-if)#exit" "" "router(config)#"
type_line "interface eth1"
type_text "mtu 9000"; type_keys C-z
expect "Control-Z" "router(config-if)#mtu 9000" "eth1: mtu 9000" "" "router#"
type_line "exit"

expect "the command file" \
    "router#hostname edge" \
    "startup.cfg:2: Syntax error at 'hostname'" \
    "router#configure terminal" \
    "router(config)#interface eth0" \
    "router(config-if)#  mtu 1500" \
    "eth0: mtu 1500" \
    "router(config-if)#  ip address 10.0.0.1" \
    "eth0: ip address 10.0.0.1" \
    "router(config-if)#  mtu 99999" \
    "startup.cfg:9: Syntax error at '99999'" \
    "router(config-if)#  ip address 1.2.3.400" \
    "startup.cfg:10: Malformed IP address." \
    "startup.cfg:10: Invalid value at '1.2.3.400'" \
    "router(config-if)#end" \
    "router#show mode" \
    "mode exec" \
    "exit status 1"
