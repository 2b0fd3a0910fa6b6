// The clean-up of every node type whose results own nothing (the VALUE and
// NUMBER rows of the list, nodes/node_types.def): one function under each
// type's name.  The engine's description of the types names it
// (node_types.cpp), so that the results clean-up need not call it for
// every entry of every line.
// May call: nothing.

#include "cliparse.h"
#include "nodes/node_types.def"

// The keyword's is the one body; the others are its aliases (an alias must
// name a defined symbol of external linkage, which the public one is).
void parser_sub_cleanup_keyword(parser_result_t * /*entry*/,
                                parser_config_t * /*context*/) {}

#define CLIPARSE_KEEPS_NOTHING(type)                         \
    void parser_sub_cleanup_##type(parser_result_t *entry,   \
                                   parser_config_t *context) \
        __attribute__((alias("parser_sub_cleanup_keyword")));
#define CLIPARSE_KEEPS_NOTHING_ROW(name, tag, record, checked_as, role)  \
    CLIPARSE_NODE_ROLE(role, CLIPARSE_NODE_NONE, CLIPARSE_KEEPS_NOTHING, \
                       CLIPARSE_KEEPS_NOTHING, CLIPARSE_NODE_NONE)       \
    (name)

CLIPARSE_NODE_TYPES(CLIPARSE_KEEPS_NOTHING_ROW)

#undef CLIPARSE_KEEPS_NOTHING_ROW
#undef CLIPARSE_KEEPS_NOTHING
