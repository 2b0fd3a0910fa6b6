#!/bin/bash
# The demo shell served by a real daemon to a real client in a tmux pane:
#
#   router_shell_remote.sh <router-shell binary> ssh     OpenSSH: sshd on a
#       local port with a configuration, host key and client key of this
#       run, the shell as its ForceCommand, reached with `ssh -t`
#   router_shell_remote.sh <router-shell binary> telnet  inetutils telnetd
#       started per connection by inetutils-inetd on a local port, the
#       shell as its login program (-E), reached with `telnet`
#
# Checks: the prompt, a command, TAB, '?', the arrow, Delete, Home and End
# keys, Control-C, the window size the client sends (the pane starts at
# 100x30), a resize (72x20) that redraws the row being typed, and that
# dropping the connection (the client killed) leaves no process behind.  The script stops only the daemon and the tmux server it started.
# It exits 77 (skipped) when this machine lacks the daemon or the client.
set -euo pipefail
shell=$(realpath "$1")
transport=$2
wait_seconds=${E2E_WAIT:-60}

skip() { echo "SKIP: $*" >&2; exit 77; }
case "$transport" in
    ssh) for tool in /usr/sbin/sshd ssh ssh-keygen; do
             command -v "$tool" >/dev/null ||
                 skip "$tool is missing (scripts/deps.sh installs openssh)"
         done ;;
    telnet) for tool in /usr/sbin/inetutils-inetd /usr/sbin/telnetd telnet; do
                command -v "$tool" >/dev/null ||
                    skip "$tool is missing (scripts/deps.sh installs it)"
            done ;;
    *) echo "usage: $0 <router-shell> ssh|telnet" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || skip "the daemons need root to open sessions"

daemon_pid=""
stop_started() {
    if [ -n "$daemon_pid" ]; then
        kill "$daemon_pid" 2>/dev/null || true
        wait "$daemon_pid" 2>/dev/null || true
    fi
}
# shellcheck source=tmux_support.sh
. "$(dirname "$0")/tmux_support.sh"
chmod 755 "$work"  # the daemons' sessions run the shell from here

# The daemon's session runs this wrapper, which notes the shell's pid.
cat > "$work/forced" <<FORCED
#!/bin/sh
echo \$\$ > "$work/shell.pid.new" && mv "$work/shell.pid.new" "$work/shell.pid"
exec "$shell"
FORCED
chmod 755 "$work/forced"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Starts the daemon on a free local port: sets port and daemon_pid.
start_sshd() {
    ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
    ssh-keygen -q -t ed25519 -N '' -f "$work/client_key"
    cp "$work/client_key.pub" "$work/authorized_keys"
    mkdir -p /run/sshd  # sshd's privilege separation directory
    cat > "$work/sshd_config" <<CONF
ListenAddress 127.0.0.1
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
PrintMotd no
PrintLastLog no
ForceCommand $work/forced
CONF
    /usr/sbin/sshd -D -e -f "$work/sshd_config" -p "$port" \
        2>"$work/daemon.log" &
    daemon_pid=$!
}
start_telnetd() {
    cat > "$work/inetd.conf" <<CONF
127.0.0.1:$port stream tcp nowait root /usr/sbin/telnetd telnetd -h -E $work/forced
CONF
    /usr/sbin/inetutils-inetd -d -p "$work/inetd.pid" "$work/inetd.conf" \
        >"$work/daemon.log" 2>&1 &
    daemon_pid=$!
}
for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 20000))
    listening "$port" && continue
    "start_$( [ "$transport" = ssh ] && echo sshd || echo telnetd )"
    for _ in $(seq 100); do
        listening "$port" && break
        kill -0 "$daemon_pid" 2>/dev/null || break
        sleep 0.1
    done
    listening "$port" && break
    stop_started
    daemon_pid=""
done
[ -n "$daemon_pid" ] || { cat "$work/daemon.log" >&2; fail "start" "no daemon"; }

if [ "$transport" = ssh ]; then
    client=(ssh -t -F /dev/null -p "$port" -i "$work/client_key"
            -o IdentitiesOnly=yes -o StrictHostKeyChecking=no
            -o UserKnownHostsFile="$work/known_hosts" -o LogLevel=ERROR
            "$(id -un)@127.0.0.1")
else
    client=(telnet 127.0.0.1 "$port")
fi
tmux_ new-session -d -s "$pane" -x 100 -y 30 "${client[@]}"

expect_banner "the prompt"

type_text "show version"; type_keys Enter
expect_show_version "a command"

type_text "sh"; type_keys Tab
expect "TAB" --cursor 13 "router> show"
type_text "?"
expect_show_listing "'?'"
type_keys C-u
expect "the kill key" --cursor 8 "router>"

# The keys the client sends as sequences: arrows, Delete, Home and End
# move and edit; Up recalls the history.
expect_motion_keys
type_keys C-u
type_keys Up
expect "Up" --cursor 20 "router> show version"

# Control-C gives up the line for a fresh prompt.
type_text " xyz"; type_keys C-c
expect "Control-C" --cursor 8 "router> show version xyz^C" "router>"

# A line longer than the row scrolls at the width the client sent.
type_text "show $(printf 'x%.0s' $(seq 120))"
expect "a long line" "router> ...*xxxx"
type_keys Home
expect_row_width "the window size arrives" 100 "router> "

# A resize while the line is typed redraws it at once at the new width.
tmux_ resize-window -t "$pane" -x 72 -y 20
size=$(tmux_ display-message -p -t "$pane" '#{pane_width}x#{pane_height}')
[ "$size" = "72x20" ] || fail "resize" "the pane is $size, not 72x20"
expect_row_width "the resize reaches the row" 72 "router> "
type_keys C-u
expect "the kill key after the resize" --cursor 8 "router>"

# Dropping the connection: the client goes, and with it the shell and the
# daemon's session; only the listening daemon stays.
[ -s "$work/shell.pid" ] || fail "drop" "the shell's pid was not noted"
shell_pid=$(cat "$work/shell.pid")
kill -0 "$shell_pid" 2>/dev/null || fail "drop" "the shell is not running"
client_pid=$(tmux_ display-message -p -t "$pane" '#{pane_pid}')
kill -KILL "$client_pid"
deadline=$((SECONDS + wait_seconds))
while kill -0 "$shell_pid" 2>/dev/null || [ -n "$(pgrep -P "$daemon_pid")" ]; do
    [ "$SECONDS" -lt "$deadline" ] ||
        fail "drop" "left behind: $(ps -o pid=,comm= --ppid "$daemon_pid") " \
             "$(ps -o pid=,stat=,comm= -p "$shell_pid")"
    sleep 0.1
done
kill -0 "$daemon_pid" 2>/dev/null || fail "drop" "the daemon itself ended"
echo "ok: dropping the connection leaves no process behind"
