# Sourced by the socket-session tests: socat at hand, a work folder that
# goes at the end (kept with KEEP=1), and the session server started on a
# free port of the loopback.
#
#   tcp_begin NAME               the work folder $work, and the clean-up
#   tcp_start_server ARGS...     runs "$server" ARGS; sets server_pid, port

command -v socat >/dev/null ||
    { echo "socat is needed for this test (scripts/deps.sh installs it)" >&2; exit 1; }

server_pid=
tcp_begin() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/cliparse-$1.XXXXXX")
    trap tcp_cleanup EXIT
}
tcp_cleanup() {
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
    [ -n "${KEEP:-}" ] && echo "$work" || rm -rf "$work"
}
tcp_start_server() {
    "$server" "$@" > "$work/server.out" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do
        grep -q '^listening on' "$work/server.out" && break
        sleep 0.1
    done
    port=$(awk '/^listening on/ { print $3 }' "$work/server.out")
    [ -n "$port" ] || { echo "the server did not start"; cat "$work/server.out"; exit 1; }
}
