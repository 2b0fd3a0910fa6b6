#!/bin/bash
# A client that asks for much output and never reads, beside real clients
# (socat) on the session server of examples/tcp_sessions.c: the others get
# exactly their own sessions' text, the stuck one, once it reads, its
# output up to the notice of what was discarded, and the server's count of
# the discarded bytes makes up the rest exactly.  The server serves at most
# four clients at once: a fifth gets one line saying so and is closed.
#
#   tcp_sessions_stuck.sh <tcp-sessions binary>
set -euo pipefail
server=$1
clients=3
commands=20000
# shellcheck source=tcp_support.sh
. "$(dirname "$0")/tcp_support.sh"
tcp_begin stuck
tcp_start_server -n $((clients + 1)) 0 $((clients + 1))

# The stuck client: bash's own socket, written and not read: some 8 MB of
# answers asked for, more than the loopback's buffers and the queue hold.
exec 3<>"/dev/tcp/127.0.0.1/$port"
for _ in $(seq $commands); do printf 'show running-config\n'; done >&3

keys() {
    local n=$1 line
    for line in "configure terminal" "hostname r$n" "show running-config" \
                "exit" "exit"; do
        printf '%s\n' "$line"
        sleep 0.2
    done
}
for n in $(seq 1 $clients); do
    keys "$n" | socat -t 10 - "TCP:127.0.0.1:$port" > "$work/client$n" &
done
sleep 0.5
# All four sessions are in use.
socat -t 5 - "TCP:127.0.0.1:$port" < /dev/null > "$work/refused"
wait_status=0
for job in $(jobs -p); do
    [ "$job" = "$server_pid" ] || wait "$job" || wait_status=1
done
[ "$wait_status" = 0 ] || { echo "a client failed"; exit 1; }

listing() {
    printf '! cliparse router, version 1.0\n!\nhostname %s\n!\n' "$1"
    for i in 1 2 3 4 5 6 7; do
        printf 'interface eth%d\n mtu 150%d\n ip address 10.0.0.%d\n!\n' $i $i $i
    done
    printf '!\nend\n'
}
expected() {
    local n=$1
    printf '%s' "router#configure terminal"$'\n\n' \
        "router(config)#hostname r$n"$'\n\n' \
        "r$n(config)#show running-config"$'\n'
    listing "r$n"
    printf '%s' $'\n' "r$n(config)#exit"$'\n\n' "r$n#exit"$'\n\n'
}
crlf() { sed '$!s/$/\r/'; }  # a socket session's newlines; not the last line's end
failed=0
for n in $(seq 1 $clients); do
    if ! cmp -s <(expected "$n" | sed 's/$/\r/') "$work/client$n"; then
        echo "client $n got:"; cat -A "$work/client$n"
        echo "expected:"; expected "$n" | sed 's/$/\r/' | cat -A
        failed=1
    fi
done
if [ "$(cat "$work/refused")" != $'% All sessions are in use; try again later\r' ]; then
    echo "the client beyond the limit got:"; cat -A "$work/refused"; failed=1
fi

# The stuck client reads at last, then leaves.
timeout 3 cat <&3 > "$work/stuck" || true
exec 3<&-
wait "$server_pid" || { echo "the server failed"; cat "$work/server.out"; exit 1; }
server_pid=

notice=$'\r\n% Output discarded: the client is not reading\r\n'
one=$( (printf 'show running-config\n'; listing router; printf '\nrouter#') | crlf)
# The stuck session's text: whole answers, up to the first notice.
notices=$(grep -c $'^% Output discarded: the client is not reading\r$' "$work/stuck" || true)
[ "$notices" -ge 1 ] || { echo "the stuck client got no notice"; failed=1; }
# It begins with whole answers.
head -c $((7 + 2 * ${#one})) "$work/stuck" | cmp -s - <(printf 'router#%s%s' "$one" "$one") ||
    { echo "the stuck client's first answers are not whole"; failed=1; }
lost=$(sed -n 's/^a session closed: \([0-9]*\) bytes of its output discarded$/\1/p' "$work/server.out")
[ -n "$lost" ] || { echo "the server counted no discarded output"; cat "$work/server.out"; failed=1; }
got=$(wc -c < "$work/stuck")
want=$((7 + commands * ${#one}))
if [ "$failed" = 0 ] && [ $((got - notices * ${#notice} + lost)) != "$want" ]; then
    echo "stuck client: $got bytes read, $notices notices, $lost discarded; $want written in all"
    failed=1
fi
[ "$failed" = 0 ] && echo "$clients clients served exactly beside one that did not read ($notices notices, $lost bytes discarded)"
exit "$failed"
