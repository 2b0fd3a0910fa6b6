#!/bin/bash
# Checks that no object of the library runs code when the library is
# loaded: no constructor (__attribute__((constructor)) or a dynamic
# initialiser of a global) puts an entry into .init_array, .ctors or
# .preinit_array.  The node types reach the engine through a constant
# (nodes_node_types), not a registration at load time.
#   tests/check_load_time.sh plain|sanitized OBJECT_FILE...
set -euo pipefail
if [ "$1" = sanitized ]; then
    echo "check_load_time: skipped: a sanitized build gives every object a constructor"
    exit 77
fi
shift
failed=0
for obj in "$@"; do
    if objdump -h "$obj" | grep -Eq '[[:space:]]\.(init_array|ctors|preinit_array)([.[:space:]]|$)'; then
        echo "check_load_time: $(basename "$obj") runs code when the library is loaded" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "load time: no constructors ($# objects)"
exit "$failed"
