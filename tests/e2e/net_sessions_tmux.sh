#!/bin/bash
# The in-process servers of examples/ to real clients in tmux panes:
#
#   net_sessions_tmux.sh <telnet-sessions binary> telnet   the telnet client
#   net_sessions_tmux.sh <ssh-sessions binary> ssh         OpenSSH's ssh -t,
#       with a host key, a client key and an authorized-keys file made by
#       this run; also exec requests (with and without a pty), a shell's
#       end of input, a refused key and a refused password
#
# Checks: the prompt, a command, TAB, '?', the arrow, Delete, Home and End
# keys, Control-C, the window size the client sends (the pane starts at
# 100x30), a resize (72x20) that redraws the row being typed, the pager's
# --More-- at the new size, a UTF-8 host name, exit; 20 sessions at once,
# each its own; hostile bytes; and that a session that ends or a client
# that is killed leaves the server's descriptors as they were (counted in
# /proc/PID/fd), and that the server stops cleanly.  The output queue: a
# session at --More-- (space, Enter, q) while a second one keeps
# answering, a client that never reads beside one that gets its exact
# output, the stuck one's notice and the server's count of what it
# discarded; and the session beyond the server's capacity (-n) refused.  The script starts the
# server and the tmux server and stops only those.  It exits 77 (skipped)
# when this machine lacks the client.
set -euo pipefail
server=$(realpath "$1")
transport=$2
wait_seconds=${E2E_WAIT:-60}
sessions=20

skip() { echo "SKIP: $*" >&2; exit 77; }
case "$transport" in
    ssh) for tool in ssh ssh-keygen; do
             command -v "$tool" >/dev/null ||
                 skip "$tool is missing (scripts/deps.sh installs openssh-client)"
         done ;;
    telnet) command -v telnet >/dev/null ||
                skip "telnet is missing (scripts/deps.sh installs it)" ;;
    *) echo "usage: $0 <server> ssh|telnet" >&2; exit 2 ;;
esac

server_pid=""
stop_started() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
# shellcheck source=tmux_support.sh
. "$(dirname "$0")/tmux_support.sh"

if [ "$transport" = ssh ]; then
    ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
    ssh-keygen -q -t ed25519 -N '' -f "$work/client_key"
    ssh-keygen -q -t ed25519 -N '' -f "$work/other_key"
    { echo "# the test's client"; cat "$work/client_key.pub"; } \
        > "$work/authorized_keys"
    "$server" -n $((sessions + 1)) 0 "$work/host_key" "$work/authorized_keys" \
        > "$work/server.out" 2> "$work/server.err" &
else
    "$server" -n $((sessions + 1)) 0 > "$work/server.out" 2> "$work/server.err" &
fi
server_pid=$!
for _ in $(seq 100); do
    grep -q '^listening on' "$work/server.out" && break
    sleep 0.1
done
port=$(awk '/^listening on/ { print $3 }' "$work/server.out")
[ -n "$port" ] || { cat "$work/server.err" >&2; fail "start" "the server did not start"; }

ssh_options=(-F /dev/null -p "$port" -o IdentitiesOnly=yes
             -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null
             -o LogLevel=ERROR -o BatchMode=yes)
# The client as a script of its own, so that a pane runs it and the run
# wrapper notes its exit status.
if [ "$transport" = ssh ]; then
    printf '#!/bin/sh\nexec ssh -t -i %q %s operator@127.0.0.1\n' \
        "$work/client_key" "${ssh_options[*]}" > "$work/client"
else
    printf '#!/bin/sh\nexec telnet 127.0.0.1 %s\n' "$port" > "$work/client"
fi
chmod +x "$work/client"

descriptors() { find "/proc/$server_pid/fd" -mindepth 1 | wc -l; }
expect_descriptors() { # STEP COUNT
    local deadline=$((SECONDS + wait_seconds))
    until [ "$(descriptors)" -eq "$2" ]; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "$1" "the server has $(descriptors) descriptors, not $2"
        sleep 0.1
    done
    echo "ok: $1"
}
baseline=$(descriptors)

tmux_ new-session -d -s "$pane" -x 100 -y 30 "$work/run" "$work/client" "$work/status"
expect "the prompt" --cursor 7 "router#"

type_text "show version"; type_keys Enter
expect "a command" --cursor 7 \
    "router#show version" "cliparse router, version 1.0" "" "router#"

type_text "sh"; type_keys Tab
expect "TAB" --cursor 12 "router#show"
type_text "?"
expect "'?'" --cursor 12 "router#show" \
    "    mode                  The current mode" \
    "    running-config        The configuration in force" \
    "    version               Software version" "" "router#show"
type_keys C-u
expect "the kill key" --cursor 7 "router#"

type_text "show versionn"; type_keys Left
expect "Left" --cursor 19 "router#show versionn"
type_keys DC
expect "Delete" --cursor 19 "router#show version"
type_keys Home
expect "Home" --cursor 7 "router#show version"
type_keys Right Right
expect "Right" --cursor 9 "router#show version"
type_keys End
expect "End" --cursor 19 "router#show version"
type_keys C-u Up
expect "Up" --cursor 19 "router#show version"

type_text " xyz"; type_keys C-c
expect "Control-C" --cursor 7 "router#show version xyz^C" "router#"

# A line longer than the row scrolls at the width the client sent.
type_text "show $(printf 'x%.0s' $(seq 120))"
expect "a long line" "router#...*xxxx"
type_keys Home
expect_row_width "the window size arrives" 100 "router#"
tmux_ resize-window -t "$pane" -x 72 -y 20
expect_row_width "the resize reaches the row" 72 "router#"
type_keys C-u
expect "the kill key after the resize" --cursor 7 "router#"

# The trace of one line fills more than the 20 rows: it stops at --More--;
# space shows the next page, q drops the rest.
type_text "debug parser 9"; type_keys Enter
expect "the trace on" --cursor 7 "router#"
type_text "show mode"; type_keys Enter
expect "--More-- at the window's rows" --cursor 8 "--More--"
[ "$(screen | wc -l)" -le 20 ] || fail "--More--" "more than a page shown"
type_text " "
expect "space: the next page" --cursor 7 "router#"
type_text "show mode"; type_keys Enter
expect "--More-- again" --cursor 8 "--More--"
type_text "q"
expect "q: the rest dropped" --cursor 7 "router#"
type_text "debug parser 0"; type_keys Enter
expect "its own trace pages too" --cursor 8 "--More--"
type_text "q"
expect "the trace off" --cursor 7 "router#"

# UTF-8 both ways: a host name of several two-byte characters, whose
# prompt takes one column for each.
type_text "configure terminal"; type_keys Enter
type_text "hostname räksmörgås"; type_keys Enter
expect "a UTF-8 host name" --cursor 19 "räksmörgås(config)#"
type_text "end"; type_keys Enter
expect "back to exec" --cursor 11 "räksmörgås#"

type_text "exit"; type_keys Enter
deadline=$((SECONDS + wait_seconds))
until [ -f "$work/status" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "exit" "the client did not end"
    sleep 0.1
done
if [ "$transport" = ssh ]; then
    [ "$(cat "$work/status")" = 0 ] ||
        fail "exit" "ssh ended with status $(cat "$work/status")"
fi
echo "ok: exit ends the session"
expect_descriptors "the session's descriptors given back" "$baseline"

# A client killed: its session goes, its descriptors with it.
tmux_ new-window -d -t "$pane" -n killed "$work/client"
pane="$pane:killed"
expect "a second client" --cursor 7 "router#"
[ "$(descriptors)" -gt "$baseline" ] || fail "killed" "no descriptor for it"
kill -KILL "$(tmux_ display-message -p -t "$pane" '#{pane_pid}')"
expect_descriptors "a killed client leaves nothing behind" "$baseline"

# Many sessions at once, each with its own modes and host name.
for n in $(seq "$sessions"); do
    tmux_ new-window -d -t "${pane%%:*}" -n "s$n" "$work/client"
done
for n in $(seq "$sessions"); do
    pane="${pane%%:*}:s$n"
    expect "session $n: its prompt" --cursor 7 "router#"
    type_text "configure terminal"; type_keys Enter
    type_text "hostname r$n"; type_keys Enter
done
for n in $(seq "$sessions"); do
    pane="${pane%%:*}:s$n"
    expect "session $n: its own host" "r$n(config)#"
done
[ "$(descriptors)" -ge $((baseline + sessions)) ] ||
    fail "$sessions sessions" "only $(descriptors) descriptors: not all connected"
# One more fills the server; the next is told so in one line and closed.
exec 4<>"/dev/tcp/127.0.0.1/$port"
refused=$(timeout "$wait_seconds" cat < "/dev/tcp/127.0.0.1/$port")
[ "$refused" = $'% All sessions are in use; try again later\r' ] ||
    fail "capacity" "the session beyond the capacity got: $refused"
exec 4<&-
echo "ok: the session beyond the capacity refused"
for n in $(seq "$sessions"); do
    pane="${pane%%:*}:s$n"
    type_text "end"; type_keys Enter
    type_text "exit"; type_keys Enter
done
expect_descriptors "$sessions sessions ended, their descriptors back" "$baseline"

if [ "$transport" = ssh ]; then
    run() { # [-tt] COMMAND
        local tty=()
        [ "$1" != -tt ] || { tty=(-tt); shift; }
        timeout "$wait_seconds" ssh -i "$work/client_key" "${tty[@]}" \
            "${ssh_options[@]}" operator@127.0.0.1 "$@"
    }
    out=$(run 'show version') || fail "exec" "status $? for 'show version'"
    [ "$out" = "cliparse router, version 1.0" ] || fail "exec" "got: $out"
    echo "ok: an exec request's output and status 0"
    status=0; out=$(run 'show bogus' 2>&1) || status=$?
    [ "$status" = 1 ] || fail "exec refused" "status $status, not 1"
    [[ $out == *"Syntax error at \`bogus'."* ]] || fail "exec refused" "got: $out"
    echo "ok: a refused line's status 1"
    out=$(run -tt 'show version' | od -An -c | tr -s ' ') ||
        fail "exec with a pty" "status $?"
    [[ $out == *"1 . 0 \r \n"* ]] || fail "exec with a pty" "got: $out"
    echo "ok: an exec request with a pty ends its lines with CR LF"
    # A shell without a pty whose input ends: the lines run, the end of
    # input ends the session with the status 0.
    out=$(printf 'show version\n' |
          timeout "$wait_seconds" ssh -T -i "$work/client_key" \
              "${ssh_options[@]}" operator@127.0.0.1) ||
        fail "end of input" "status $?"
    [[ $out == *$'router#show version\ncliparse router, version 1.0\n'* ]] ||
        fail "end of input" "got: $out"
    echo "ok: a shell's end of input ends its session"
    out=$(run 'show version | include nothing') ||
        fail "exec filter" "status $?"
    [ -z "$out" ] || fail "exec filter" "got: $out"
    echo "ok: an exec request's output filter"
    status=0
    timeout "$wait_seconds" ssh -i "$work/other_key" "${ssh_options[@]}" \
        operator@127.0.0.1 'show version' > "$work/refused" 2>&1 || status=$?
    [ "$status" = 255 ] && grep -q 'Permission denied (publickey)' "$work/refused" ||
        fail "other key" "status $status: $(cat "$work/refused")"
    echo "ok: a key not authorized is refused"
    status=0
    timeout "$wait_seconds" ssh -F /dev/null -p "$port" \
        -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
        -o PubkeyAuthentication=no -o PreferredAuthentications=password \
        -o BatchMode=yes operator@127.0.0.1 true > "$work/password" 2>&1 ||
        status=$?
    # The server offers public keys alone.
    [ "$status" = 255 ] && grep -q 'Permission denied (publickey)' "$work/password" ||
        fail "password" "status $status: $(cat "$work/password")"
    echo "ok: no password login"
    expect_descriptors "the exec sessions' descriptors back" "$baseline"
fi

# --More-- waits in the session's queue, not in the loop: while one
# session sits at it, another answers, and the keys page the first.
tmux_ new-window -d -t "${pane%%:*}" -n paged "$work/client"
tmux_ new-window -d -t "${pane%%:*}" -n other "$work/client"
paged="${pane%%:*}:paged" other="${pane%%:*}:other"
pane=$paged; expect "the paged session's prompt" --cursor 7 "router#"
pane=$other; expect "the other session's prompt" --cursor 7 "router#"
pane=$paged; type_text "show running-config"; type_keys Enter
expect "--More-- in the queue" --cursor 8 "--More--"
pane=$other; type_text "show version"; type_keys Enter
expect "the other session answers meanwhile" --cursor 7 \
    "router#show version" "cliparse router, version 1.0" "" "router#"
pane=$paged; expect "still at --More--" --cursor 8 "--More--"
type_keys Enter
expect "Enter: a line" --cursor 8 "--More--"
type_keys q
expect "q: the rest dropped" --cursor 7 "router#"
type_text "show running-config"; type_keys Enter
expect "--More-- again" --cursor 8 "--More--"
type_text " "
expect "space: the page to the end" --cursor 7 "end" "" "router#"
for p in "$paged" "$other"; do
    pane=$p; type_text "exit"; type_keys Enter
done
expect_descriptors "the paged sessions ended" "$baseline"

# A client that never reads, beside one that does: some 20 MB of answers
# asked for, more than the loopback's buffers (SSH: the channel's window)
# and the session's queue hold.  Its session's output is discarded with a
# notice, counted; the other client gets its exact text meanwhile.
commands=$([ "$transport" = ssh ] && echo 8000 || echo 30000)
for _ in $(seq $commands); do printf 'show running-config\r\n'; done > "$work/commands"
if [ "$transport" = ssh ]; then
    # No pty: no pages.  Its output goes to a pipe read only after 15
    # seconds; its input ends 10 seconds later, and with it the session.
    { cat "$work/commands"; sleep 25; } |
        timeout "$wait_seconds" ssh -T -i "$work/client_key" "${ssh_options[@]}" \
            operator@127.0.0.1 | { sleep 15; cat > "$work/stuck"; } &
else
    # Raw telnet: WILL NAWS and a window of 1,000 rows, so no page stops
    # the answers; then the commands, and nothing read.
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf '\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x03\xe8\xff\xf0' >&3
    cat "$work/commands" >&3
fi
stuck_job=$!
tmux_ new-window -d -t "${pane%%:*}" -n beside "$work/client"
pane="${pane%%:*}:beside"
expect "a client beside the stuck one" --cursor 7 "router#"
type_text "show version"; type_keys Enter
expect "its exact answer" --cursor 7 \
    "router#show version" "cliparse router, version 1.0" "" "router#"
type_text "exit"; type_keys Enter
if [ "$transport" = ssh ]; then
    out=$(timeout "$wait_seconds" ssh -i "$work/client_key" "${ssh_options[@]}" \
              operator@127.0.0.1 'show running-config') ||
        fail "exec beside" "status $?"
    [ "$out" = "$(printf '! cliparse router, version 1.0\n!\nhostname router\n!\n'
                  for i in 1 2 3 4 5 6 7; do
                      printf 'interface eth%d\n mtu 150%d\n ip address 10.0.0.%d\n!\n' $i $i $i
                  done; printf '!\nend')" ] || fail "exec beside" "got: $out"
    echo "ok: an exec request's exact listing beside the stuck client"
    wait "$stuck_job" || true
else
    # Read once the server has taken all the commands (nothing queued on
    # either side of the port): by then their output has filled the
    # buffers.
    deadline=$((SECONDS + wait_seconds))
    until [ -z "$(ss -tnH state established "( sport = :$port )" | awk '$1 != 0')" ] &&
          [ -z "$(ss -tnH state established "( dport = :$port )" | awk '$2 != 0')" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "stuck" "the commands were not all taken"
        sleep 0.2
    done
    timeout 5 cat <&3 > "$work/stuck" || true
    exec 3<&-
fi
# (Its own line: CR LF over telnet and a pty, LF in an SSH shell without.)
notices=$(grep -c -a "^% Output discarded: the client is not reading" "$work/stuck" || true)
[ "$notices" -ge 1 ] || fail "stuck" "no notice in its $(wc -c < "$work/stuck") bytes"
deadline=$((SECONDS + wait_seconds))
until grep -q 'bytes of its output discarded' "$work/server.out"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "stuck" "the server counted nothing discarded"
    sleep 0.1
done
echo "ok: the stuck client's output discarded: $notices notices, $(sed -n 's/^a session closed: \([0-9]*\) bytes.*/\1/p' "$work/server.out") bytes"
expect_descriptors "the stuck session's descriptors back" "$baseline"

# Hostile bytes: window sizes out of range (0 by 0, 65535 by 65535), a
# subnegotiation never ended, and 20,000 bytes of the server's own binary
# (for SSH, a handshake that is no handshake).  The server drops them and
# stays whole: its descriptors come back, and a client is served.
# (The server may hang up first: the writes then fail, quietly.)
exec 3<>"/dev/tcp/127.0.0.1/$port"
( trap '' PIPE
  printf '\xff\xfa\x1f\x00\x00\x00\x00\xff\xf0'
  printf '\xff\xfa\x1f\xff\xff\xff\xff\xff\xff\xff\xff\xff\xf0'
  head -c 20000 "$server"; printf '\xff\xfa\x1f'; head -c 3000 /dev/zero
) >&3 2>/dev/null || true
exec 3>&-
expect_descriptors "hostile bytes leave nothing behind" "$baseline"
tmux_ new-window -d -t "${pane%%:*}" -n after "$work/client"
pane="${pane%%:*}:after"
expect "a client after them" --cursor 7 "router#"
type_text "exit"; type_keys Enter
expect_descriptors "its session ended" "$baseline"

# The server stops cleanly on SIGTERM, with nothing on its error output (no
# sanitizer report).
kill -TERM "$server_pid"
status=0; wait "$server_pid" || status=$?
server_pid=""
[ "$status" = 0 ] || fail "stop" "the server ended with status $status"
[ ! -s "$work/server.err" ] || fail "stop" "$(cat "$work/server.err")"
echo "ok: the server stops cleanly"
