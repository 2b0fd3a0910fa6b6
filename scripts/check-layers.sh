#!/bin/bash
# Checks that the library's folders depend on each other one way:
#   editor -> help -> engine -> base, nodes -> engine -> base, and the
#   grammar checker: check -> nodes, engine -> base, and the pager:
#   pager -> editor -> help -> engine -> base (its filter grammar's
#   operations table names the node types' operations, as a client's does),
#   and the session layer on top: session -> pager -> editor
# (the engine reaches the node types only through the grammar's operations
# table; the checker, and the help walks, which batch the help lines of the
# library's own node types, name their operations only to recognise them;
# the engine reads the keyword rule through its seam, nodes/keyword_rule.h,
# and the list of node types through nodes/node_types.def; what the node
# layer makes of that list it reads through the one constant
# nodes_node_types, the only symbol of nodes/ an engine object may use).
# Two checks: the private headers each folder includes, and the
# symbols each object file of the library uses, which must be defined in its
# own folder or in one it may use.  A tests/<folder>/ suite may include only
# its own folder's private header.  The layers above the editor reach its
# read-and-parse front end only through the hook record (the seam rules
# below).  A folder missing from the table below
# (one that a later change adds) may use every folder of the table, and none
# of them may use it.
#   scripts/check-layers.sh [OBJECT_FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may_use=(
    [base]="base"
    [engine]="engine base"
    [nodes]="nodes engine base"
    [help]="help nodes engine base"
    [editor]="editor help engine base"
    [check]="check nodes engine base"
    [pager]="pager editor help nodes engine base"
    [session]="session pager editor help nodes engine base"
)
# Seams: a header of one folder that the folders named may include as well.
# A seam includes nothing of the library but the public header, so it
# brings no dependency with it, and holds inline code alone.
declare -A seams=(
    [nodes/keyword_rule.h]="engine"
    [nodes/node_types.def]="engine"
)
# Seam symbols: FROM:TO -> the only symbols of TO that FROM may use beyond
# the table.
declare -A seam_symbols=(
    [engine:nodes]="nodes_node_types"
)
known="${!may_use[*]}"
failed=0
fail() { echo "check-layers: $*" >&2; failed=1; }
allowed() { # allowed FROM TO
    local from=$1 to=$2
    [ "$from" = "$to" ] && return 0
    [ -n "${may_use[$from]+x}" ] || { [[ " $known " == *" $to "* ]]; return; }
    [[ " ${may_use[$from]} " == *" $to "* ]]
}
folder_of() { # parser/<folder>/<file> ends the path; base for the others
    if [[ "/$1" =~ /parser/([a-z_]+)/[^/]+$ ]]; then
        echo "${BASH_REMATCH[1]}"
    else
        echo base
    fi
}

seam_allowed() { # seam_allowed FROM HEADER
    [ -n "${seams[$2]+x}" ] && [[ " ${seams[$2]} " == *" $1 "* ]]
}
for seam in "${!seams[@]}"; do
    [ -f "parser/$seam" ] || { fail "seam parser/$seam is missing"; continue; }
    while IFS= read -r line; do
        fail "parser/$seam is a seam and includes $line (only cliparse.h)"
    done < <(sed -n 's|^#include "\(.*\)"|\1|p' "parser/$seam" | grep -vx 'cliparse.h' || true)
done

# Includes of the library's sources and of the subsystem suites.
for file in parser/*/*.cpp parser/*/*.h; do
    from=$(folder_of "$file")
    while read -r header; do
        to=${header%%/*}
        allowed "$from" "$to" || seam_allowed "$from" "$header" ||
            fail "$file includes $header ($from may use: ${may_use[$from]:-all})"
    done < <(sed -n 's|^#include "\([a-z_]*/[^"]*\)".*|\1|p' "$file")
done
for dir in tests/*/; do
    suite=$(basename "$dir")
    [ -n "${may_use[$suite]+x}" ] || continue
    while IFS= read -r line; do
        fail "$line: a $suite suite reaches internals only through $suite/${suite}_private.h"
    done < <(grep -Hn '#include "[a-z_]*/[a-z_]*_private\.h"' "$dir"*.cpp "$dir"*.h 2>/dev/null |
             grep -v "#include \"$suite/${suite}_private\.h\"" || true)
done

# The read-and-parse front end's seam (editor_front_end, editor/front_end.cpp):
# the layers above the editor plug in through its hook record only.  No
# source but the I/O vector's own swaps its getchar for a key reader (a
# reader is the record's read_key), only the front end sets the output sink
# (the record's sink, for one line) and a session's queue (for as long as
# the session is current, so that what its client writes between lines,
# the prompt, keeps its place behind the queued output), the grammar a key parses with is set
# by the editor's keys alone (the record's key_tree), and the editor and
# the pager's front end keep no thread-local (the hooks take their record).
seam() { # seam REGEX MESSAGE ALLOWED_FILE... -- SCANNED_FILE...
    local regex=$1 message=$2 file
    shift 2
    local allowed=()
    while [ "$1" != "--" ]; do allowed+=("$1"); shift; done
    shift
    for file in "$@"; do
        [[ " ${allowed[*]} " == *" $file "* ]] && continue
        while IFS= read -r line; do
            fail "$file:$line: $message"
        done < <(grep -nE "$regex" "$file" | cut -d: -f1)
    done
}
seam 'io_getchar *=[^=]' "keys come through the front end's read_key hook" \
    parser/base/parser_io.cpp -- parser/*/*.cpp parser/*/*.h
seam 'base_set_sink *\(' "the output sink is the front end's, for its line" \
    parser/editor/front_end.cpp parser/base/parser_io.cpp \
    parser/base/base_private.h parser/session/output.cpp \
    -- parser/*/*.cpp parser/*/*.h
seam 'context->tree *=[^=]' "a key's grammar comes from the key_tree hook" \
    parser/editor/keys.cpp -- parser/editor/*.cpp parser/pager/*.cpp
seam 'thread_local|__thread' "the front end's hooks take their record" \
    -- parser/editor/*.cpp parser/editor/*.h parser/pager/front_end.cpp

# Symbols: every undefined symbol of an object that another object of the
# library defines must come from an allowed folder.
if [ $# -gt 0 ]; then
    declare -A defined_in=()
    for obj in "$@"; do
        f=$(folder_of "$obj")
        while read -r sym; do defined_in[$sym]=$f; done \
            < <(nm --defined-only -g "$obj" | awk 'NF == 3 { print $3 }')
    done
    for obj in "$@"; do
        from=$(folder_of "$obj")
        while read -r sym; do
            to=${defined_in[$sym]:-}
            [ -n "$to" ] || continue
            allowed "$from" "$to" ||
                [[ " ${seam_symbols[$from:$to]:-} " == *" $sym "* ]] ||
                fail "$(basename "$obj") ($from) uses $sym of $to ($(c++filt "$sym"))"
        done < <(nm -u "$obj" | awk '{ print $2 }')
    done
fi
[ "$failed" -eq 0 ] && echo "layers: one-way (${#may_use[@]} folders)"
exit "$failed"
