#!/bin/bash
# The modes shell in a real terminal (a tmux pane of 80x24): the prompt
# follows the modes as a person types (configure, interface, exit,
# Control-Z), the mode's own error shows under its prompt; then the same
# pane runs a command file with comments, blank lines and errors, echoing
# each line, and the shell's exit status tells that a line failed.
#
#   modes_shell_tmux.sh <modes-shell binary>
#
# The tmux server is private to this run and is killed on every way out;
# each check polls the screen for up to E2E_WAIT seconds (default 60).
set -euo pipefail
shell=$(realpath "$1")
wait_seconds=${E2E_WAIT:-60}
command -v tmux >/dev/null ||
    { echo "tmux is needed for this test (scripts/deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cliparse-modes.XXXXXX")
socket="cliparse-modes-$$"
unset TMUX
export TMUX_TMPDIR="$work"
tmux_() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
trap 'tmux_ kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
printf '%s\n' 'set -g default-size 80x24' 'set -g status off' \
    'set -g default-terminal screen' 'set -g remain-on-exit on' > "$work/tmux.conf"

# The screen's rows up to the last one that is not blank.
screen() {
    tmux_ capture-pane -p -J -t modes | sed 's/ *$//' |
        awk '{ row[NR] = $0 } NF { last = NR }
             END { for (i = 1; i <= last; i++) print row[i] }'
}
# expect STEP ROW...: waits until the bottom rows of the screen are ROW...
expect() {
    local step=$1; shift
    local want deadline=$((SECONDS + wait_seconds))
    want=$(printf '%s\n' "$@")
    until [ "$(screen | tail -n $#)" = "$want" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "FAIL at step: $step; expected the bottom rows:" >&2
            printf '  %s\n' "$@" >&2
            echo "--- screen:" >&2; screen | cat -n >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "ok: $step"
}
type_line() { tmux_ send-keys -t modes -l "$1"; tmux_ send-keys -t modes Enter; }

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
cat > "$work/run" <<RUN
#!/bin/sh
cd "$work"
"$shell"
"$shell" -k -e startup.cfg
echo "exit status \$?"
exec sleep 600
RUN
chmod +x "$work/run"
tmux_ new-session -d -s modes -x 80 -y 24 "$work/run"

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
tmux_ send-keys -t modes -l "mtu 9000"; tmux_ send-keys -t modes C-z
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
