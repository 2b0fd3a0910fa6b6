#!/bin/bash
# Checks that the library's folders depend on each other one way:
#   editor -> help -> engine -> base, nodes -> engine -> base, and the
#   grammar checker: check -> nodes, engine -> base, and the pager:
#   pager -> editor -> help -> engine -> base (its filter grammar's
#   operations table names the node types' operations, as a client's does),
#   and the session layer on top: session -> pager -> editor
# (the engine reaches the node types only through the grammar's operations
# table; the checker, and the help walks, which batch the help lines of the
# library's own node types, name their operations only to recognise them).
# One seam crosses the other way: the list of node types
# (nodes/node_types.def, which holds no code and includes nothing) may be
# read by every folder, and the engine reads what the node layer makes of
# it through the one constant engine_node_types and nothing else of nodes/.
# Two checks: the private headers each folder includes, and the
# symbols each object file of the library uses, which must be defined in its
# own folder or in one it may use.  A tests/<folder>/ suite may include only
# its own folder's private header.  A folder missing from the table below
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
# The seam: the list every folder may include, and FROM:TO -> the only
# symbols of TO that FROM may use beyond the table.
seam_list="nodes/node_types.def"
declare -A seam_symbols=(
    [engine:nodes]="engine_node_types"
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

# Includes of the library's sources and of the subsystem suites.
for file in parser/*/*.cpp parser/*/*.h; do
    from=$(folder_of "$file")
    while read -r to; do
        allowed "$from" "$to" || fail "$file includes $to/ ($from may use: ${may_use[$from]:-all})"
    done < <(sed -n 's|^#include "\([a-z_]*/[^"]*\)".*|\1|p' "$file" |
             grep -v -x -F "$seam_list" | sed 's|/.*||')
done
! grep -q '^#include' "parser/$seam_list" ||
    fail "parser/$seam_list includes a file (the list holds no code)"
for dir in tests/*/; do
    suite=$(basename "$dir")
    [ -n "${may_use[$suite]+x}" ] || continue
    while IFS= read -r line; do
        fail "$line: a $suite suite reaches internals only through $suite/${suite}_private.h"
    done < <(grep -Hn '#include "[a-z_]*/[a-z_]*_private\.h"' "$dir"*.cpp "$dir"*.h 2>/dev/null |
             grep -v "#include \"$suite/${suite}_private\.h\"" || true)
done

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
