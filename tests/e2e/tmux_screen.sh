# Sourced by the end-to-end scripts: a private tmux server (its own socket
# directory and socket name, killed on every way out) holding one bare pane,
# and the checks on what the pane shows.  Each check polls the screen until
# it shows what is expected or $wait_seconds seconds have passed.
# The script sets wait_seconds before sourcing; this sets work (a temporary
# directory, removed at the end) and pane.

if ! command -v tmux >/dev/null; then
    echo "tmux is needed for this test (.ci/run installs it)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/cliparse-e2e.XXXXXX")
chmod 755 "$work"  # daemons' sessions run the shell from here
socket="cliparse-e2e-$$"
pane="demo"
unset TMUX
export TMUX_TMPDIR="$work"
tmux_() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
    # What a test started besides the tmux server (its daemons) goes first.
    if declare -F stop_started >/dev/null; then stop_started; fi
    tmux_ kill-server >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# A bare pane: no status row, so the pane is the whole 80x24; a fixed TERM;
# the pane stays after the shell exits so that its last screen can be read.
cat > "$work/tmux.conf" <<'CONF'
set -g default-size 80x24
set -g status off
set -g default-terminal screen
set -g remain-on-exit on
set -g history-limit 2000
CONF

# The visible screen, wrapped rows joined (so a row the shell let wrap would
# show as one line longer than the pane), trailing blanks and blank rows at
# the bottom removed.
screen() {
    tmux_ capture-pane -p -J -t "$pane" |
        sed 's/ *$//' |
        awk '{ row[NR] = $0 } NF { last = NR }
             END { for (i = 1; i <= last; i++) print row[i] }'
}

cursor() { tmux_ display-message -p -t "$pane" '#{cursor_x}'; }

# 0 when the last rows of the screen match the patterns (bash patterns:
# escape '?', '*' and '[' to match them literally).
bottom_matches() {
    local rows=() i pattern
    mapfile -t rows <<< "$(screen)"
    i=$((${#rows[@]} - $#))
    [ "$i" -ge 0 ] || return 1
    for pattern; do
        # shellcheck disable=SC2053  # the right side is a pattern
        [[ ${rows[i]} == $pattern ]] || return 1
        i=$((i + 1))
    done
}

fail() {
    local step=$1; shift
    echo "FAIL at step: $step" >&2
    printf '  %s\n' "$@" >&2
    echo "--- screen (cursor at column $(cursor 2>/dev/null || echo '?')):" >&2
    screen | cat -n >&2 || true
    exit 1
}

# expect STEP [--cursor COLUMN] ROW...: waits until the bottom rows of the
# screen match ROW... (and the cursor stands at COLUMN).
expect() {
    local step=$1; shift
    local column=""
    if [ "${1-}" = "--cursor" ]; then
        column=$2
        shift 2
    fi
    local deadline=$((SECONDS + wait_seconds))
    until bottom_matches "$@" && { [ -z "$column" ] || [ "$(cursor)" = "$column" ]; }; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "$step" "expected the bottom rows:" "$@" \
                 ${column:+"and the cursor at column $column"}
        sleep 0.1
    done
    echo "ok: $step"
}

# The last row, for checks on its shape rather than its exact text.
last_row() { screen | tail -n 1; }

type_keys() { tmux_ send-keys -t "$pane" "$@"; }
type_text() { tmux_ send-keys -t "$pane" -l "$1"; }


# Screens of the demo shell that more than one script checks.
expect_banner() { # STEP
    expect "$1" --cursor 8 \
        "cliparse demo router: '?' for help, TAB to complete, 'enable' to configure." \
        "router>"
}
expect_show_version() { # STEP (after "show version" and Enter)
    expect "$1" --cursor 8 \
        "router> show version" \
        "cliparse demo router, cliparse *" \
        "router has 4 interfaces" \
        "" \
        "router>"
}
expect_show_listing() { # STEP (after "show ?")
    expect "$1" --cursor 13 \
        "router> show" \
        "    clock                 The time of day" \
        "    hosts                 The host table" \
        "    interfaces            Interface status and settings" \
        "    version               Software version" \
        "" \
        "router> show"
}
