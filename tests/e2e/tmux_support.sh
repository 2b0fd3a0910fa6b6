# Helpers of the tmux tests, sourced after `set -euo pipefail`: a private
# tmux server (its own socket directory and name, killed on every way out),
# the screen as text, and polling checks of its bottom rows.  The caller
# sets wait_seconds, and pane before it starts the pane.
if ! command -v tmux >/dev/null; then
    echo "tmux is needed for this test (.ci/run installs it)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/cliparse-e2e.XXXXXX")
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

# expect_row_width STEP WIDTH PROMPT: after "show " and a line longer than
# the row, with the cursor at its start, the row shows the line's head up
# to the right limit and "...", WIDTH - 2 columns in all.
expect_row_width() {
    local step=$1 width=$2 prompt=$3 deadline=$((SECONDS + wait_seconds))
    until [ "$(last_row | wc -L)" -eq $((width - 2)) ]; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "$step" "expected a row of $((width - 2)) columns"
        sleep 0.1
    done
    expect "$step" --cursor "${#prompt}" "${prompt}show xxx*x..."
}

type_keys() { tmux_ send-keys -t "$pane" "$@"; }
type_text() { tmux_ send-keys -t "$pane" -l "$1"; }

# The pane runs the shell under a small wrapper that records its exit status
# (tmux itself may be slow to reap it).
cat > "$work/run" <<'RUN'
#!/bin/sh
"$1"
status=$?
echo "$status" > "$2.new" && mv "$2.new" "$2"
RUN
chmod +x "$work/run"

# After the shell was told to leave: it ends with status 0, and nothing
# follows its last command (no diagnostics from it or a sanitizer).
expect_clean_exit() {
    local deadline ending history
    deadline=$((SECONDS + wait_seconds))
    until [ -f "$work/status" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "exit" "the shell did not end"
        sleep 0.1
    done
    ending=$(cat "$work/status")
    [ "$ending" = 0 ] || fail "exit" "the shell ended with status $ending"
    # Nothing after the last command: no diagnostics from the shell or a
    # sanitizer on the way out.
    history=$(tmux_ capture-pane -p -J -S - -t "$pane")
    if grep -Eq 'Sanitizer|runtime error|XXX' <<< "$history"; then
        fail "exit" "diagnostics on the screen"
    fi
    echo "ok: exit (status 0)"
}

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
        "    history               The lines typed before" \
        "    hosts                 The host table" \
        "    interfaces            Interface status and settings" \
        "    version               Software version" \
        "" \
        "router> show"
}

# The arrow, Delete, Home and End keys (the editor's key sequences) on
# "show versionn" typed at an empty "router> " prompt; they leave
# "show version" with the cursor at its end.
expect_motion_keys() {
    type_text "show versionn"; type_keys Left
    expect "Left" --cursor 20 "router> show versionn"
    type_keys DC
    expect "Delete" --cursor 20 "router> show version"
    type_keys Home
    expect "Home" --cursor 8 "router> show version"
    type_keys Right Right
    expect "Right" --cursor 10 "router> show version"
    type_keys End
    expect "End" --cursor 20 "router> show version"
}
