#!/bin/bash
# Several real TCP clients (socat) at once on the session server of
# examples/tcp_sessions.c: each types its own configuration, line by line
# and interleaved with the others, and must get back exactly its own
# session's text (its echo, its prompts through the modes, its answers),
# each newline as CR LF.
# The first client also turns its parser trace on, which must reach no one
# else.  Each session has its own output filters.
#
#   tcp_sessions_socat.sh <tcp-sessions binary>
set -euo pipefail
server=$1
clients=4
# shellcheck source=tcp_support.sh
. "$(dirname "$0")/tcp_support.sh"
tcp_begin tcp
tcp_start_server 0 "$clients"

# Client N's keys, a line at a time; Control-Z returns to exec mode.
keys() {
    local n=$1 line
    for line in "configure terminal" "hostname r$n" "interface eth$n" \
                "mtu 150$n" "show mode" $'\x1a' "show mode" \
                "show version | include version" "exit"; do
        [ "$n" = 0 ] && [ "$line" = "show mode" ] && printf 'debug parser 4\n'
        printf '%s' "$line"
        [ "$line" = $'\x1a' ] || printf '\n'
        sleep 0.2
    done
}

for n in $(seq 0 $((clients - 1))); do
    keys "$n" | socat -t 10 - "TCP:127.0.0.1:$port" > "$work/client$n" &
done
wait_status=0
for job in $(jobs -p); do
    [ "$job" = "$server_pid" ] || wait "$job" || wait_status=1
done
[ "$wait_status" = 0 ] || { echo "a client failed"; exit 1; }
wait "$server_pid" || { echo "the server failed"; cat "$work/server.out"; exit 1; }
server_pid=

expected() {
    local n=$1
    printf '%s' "router#configure terminal"$'\n\n' \
        "router(config)#hostname r$n"$'\n\n' \
        "r$n(config)#interface eth$n"$'\n\n' \
        "r$n(config-if)#mtu 150$n"$'\n'"eth$n: mtu 150$n"$'\n\n' \
        "r$n(config-if)#show mode"$'\n'"mode exec"$'\n\n' \
        "r$n(config-if)#"$'\n' \
        "r$n#show mode"$'\n'"mode exec"$'\n\n' \
        "r$n#show version | include version"$'\n' \
        "cliparse router, version 1.0"$'\n\n' \
        "r$n#exit"$'\n\n' | sed 's/$/\r/'  # a socket session's CR LF
}

failed=0
for n in $(seq 1 $((clients - 1))); do
    if ! cmp -s <(expected "$n") "$work/client$n"; then
        echo "client $n got:"; cat -A "$work/client$n"
        echo "expected:"; expected "$n" | cat -A
        failed=1
    fi
    if grep -q 'finding best match' "$work/client$n"; then
        echo "client $n received another session's trace"; failed=1
    fi
done
# The traced client: its own trace, and around it its own session.
grep -q '^\*\*\* finding best match:  node = ' "$work/client0" ||
    { echo "client 0 got no trace"; cat "$work/client0"; failed=1; }
grep -q $'^r0#show mode\r$' "$work/client0" ||
    { echo "client 0 lost its session"; cat "$work/client0"; failed=1; }
[ "$failed" = 0 ] && echo "$clients simultaneous clients, each its own session"
exit "$failed"
