#!/bin/bash
# --More-- in the poll loop of examples/tcp_sessions.c, with a real client
# (socat): a listing longer than the page waits in the session's queue and
# a page (space), a line (Enter), the bell (another key) and the end of it
# (q) come as the keys arrive; the prompt follows, and the session goes on.
#
#   tcp_sessions_paging.sh <tcp-sessions binary>
set -euo pipefail
server=$1
# shellcheck source=tcp_support.sh
. "$(dirname "$0")/tcp_support.sh"
tcp_begin paging
tcp_start_server -p 10 0 1

{
    for keys in 'show running-config\n' ' ' '\r' 'x' 'q' 'show version\n' 'exit\n'; do
        printf "$keys"
        sleep 0.3
    done
} | socat -t 5 - "TCP:127.0.0.1:$port" > "$work/client"
wait "$server_pid" || { echo "the server failed"; cat "$work/server.out"; exit 1; }
server_pid=

# The listing's lines FROM to TO, each ending in CR LF.
lines() {
    {
        printf '! cliparse router, version 1.0\n!\nhostname router\n!\n'
        for i in 1 2 3 4 5 6 7; do
            printf 'interface eth%d\n mtu 150%d\n ip address 10.0.0.%d\n!\n' $i $i $i
        done
    } | sed -n "$1,$2p" | sed 's/$/\r/'
}
more=$'--More--\r        \r'
expected() {
    printf 'router#show running-config\r\n'
    # Nine rows a page, the command line's own end the first of them.
    lines 1 8; printf '%s' "$more"          # the first page, at once
    lines 9 17; printf '%s' "$more"         # space: a page
    lines 18 18                             # Enter: a line
    printf '%s' "--More--"$'\a\r        \r' # another key rings; q ends it
    printf '\r\nrouter#show version\r\ncliparse router, version 1.0\r\n\r\n'
    printf 'router#exit\r\n\r\n'
}
if ! cmp -s <(expected) "$work/client"; then
    echo "the client got:"; cat -A "$work/client"
    echo "expected:"; expected | cat -A
    exit 1
fi
echo "--More-- paged in the poll loop: space, Enter, another key and q"
