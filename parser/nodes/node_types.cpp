// The engine's description of the built-in node types (nodes_node_types),
// made from their list: the one place the node layer hands the engine what
// it knows of them.  A constant the link resolves (addresses only, so no
// initialiser runs): nothing runs when the library is loaded and no search
// waits for it.
// May call: nothing (it names the types' operations).

#include "cliparse.h"
#include "nodes/nodes_private.h"

#define NODES_JUDGE(name) {parser_sub_parse_##name, nodes_judge_##name},
#define NODES_JUDGE_ROW(name, tag, record, checked_as, role)   \
    CLIPARSE_NODE_ROLE(role, CLIPARSE_NODE_NONE, NODES_JUDGE,  \
                       CLIPARSE_NODE_NONE, CLIPARSE_NODE_NONE) \
    (name)

// The engine compares a row's probe with the keyword's and the numbers'
// own, and calls no clean-up of a type whose results own nothing: the
// keyword's empty one, which the others alias (cleanup.cpp).
const EngineNodeDescription nodes_node_types = {
    &nodes_keyword_kind,
    {CLIPARSE_NODE_TYPES(NODES_JUDGE_ROW)},
    parser_sub_cleanup_keyword,
};

#undef NODES_JUDGE_ROW
#undef NODES_JUDGE
