#!/bin/bash
# Every example that reads a terminal gives it back as it found it: each is
# started from a shell in a tmux pane (a real pseudo-terminal), waits for a
# line in raw mode, and is ended by `exit` or by one of the signals that
# end a process (SIGHUP, SIGTERM, SIGPIPE, SIGQUIT, SIGINT); the shell's
# `stty -g` afterwards must equal its `stty -g` before, and the exit status
# must be the ending's own (0, or 128 + the signal's number: the handler
# gave the terminal back and then ended by the signal's default action).
#
#   terminal_given_back_tmux.sh EXAMPLE...   (the example binaries)
set -euo pipefail
examples=()
for example; do examples+=("$(realpath "$example")"); done
wait_seconds=${E2E_WAIT:-60}

# shellcheck source=tmux_support.sh
. "$(dirname "$0")/tmux_support.sh"

# The pane's shell: the terminal's settings before and after the example,
# which it runs in the foreground (its pid noted for the signals), and its
# status last, once the rest is written.  No core file from SIGQUIT.
cat > "$work/case" <<'CASE'
#!/bin/sh
ulimit -c 0
stty -g > "$2.before"
sh -c 'echo $$ > "$2.pid"; exec "$1"' sh "$1" "$2"
status=$?
stty -g > "$2.after"
echo "$status" > "$2.new" && mv "$2.new" "$2.status"
CASE
chmod +x "$work/case"

# Each ending: what is done to the example, and the status it must end with.
endings=("exit 0" "HUP 129" "TERM 143" "PIPE 141" "QUIT 131" "INT 130")

wait_for() { # STEP COMMAND...: polls until COMMAND succeeds
    local step=$1; shift
    local deadline=$((SECONDS + wait_seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$step" "timed out"
        sleep 0.05
    done
}
is_raw() { stty -F "$1" -a | tr ' ;' '\n\n' | grep -qx -- '-icanon'; }

n=0
failed=()
for example in "${examples[@]}"; do
    for ending in "${endings[@]}"; do
        read -r how status <<< "$ending"
        n=$((n + 1))
        pane="case$n"
        base="$work/$n"
        step="$(basename "$example") ended by $how"
        tmux_ new-session -d -s "$pane" -x 80 -y 24 "$work/case" "$example" "$base"
        tty=$(tmux_ display-message -p -t "$pane" '#{pane_tty}')
        wait_for "$step: reading a line in raw mode" is_raw "$tty"
        if [ "$how" = exit ]; then
            type_text "exit"; type_keys Enter
        else
            kill -s "$how" "$(cat "$base.pid")"
        fi
        wait_for "$step: the example ends" test -f "$base.status"
        tmux_ kill-session -t "$pane"
        if [ "$(cat "$base.after")" != "$(cat "$base.before")" ]; then
            failed+=("$step: the terminal was left as $(cat "$base.after")" \
                     "  (it was $(cat "$base.before"))")
        elif [ "$(cat "$base.status")" != "$status" ]; then
            failed+=("$step: status $(cat "$base.status"), not $status")
        else
            echo "ok: $step: status $status, the terminal as before"
        fi
    done
done
# Every case runs; the failures are listed together.
[ "${#failed[@]}" -eq 0 ] || { printf 'FAIL: %s\n' "${failed[@]}" >&2; exit 1; }
