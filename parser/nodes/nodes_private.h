// What the built-in node types share.  They reach the engine only through
// its internal interface; nothing here is exported.
#ifndef CLIPARSE_NODES_PRIVATE_H
#define CLIPARSE_NODES_PRIVATE_H

#include "cliparse.h"
#include "engine/engine_private.h"

// The entry the engine prepared after the last one, now counted; null when
// the block is full (the word is still accepted then).
inline parser_result_t *nodes_append_entry(parser_results_t *results,
                                           uint32_t kind) {
    if (results->count >= PARSER_MAX_RESULTS)
        return nullptr;
    parser_result_t *entry = &results->entries[results->count];
    entry->kind = kind;
    results->count++;
    return entry;
}

// A node's help text for its listing line; a node without one (a null
// help) lists with an empty text, whatever its type.
inline const char *nodes_help_text(const parser_node_t *node) {
    return node->help != nullptr ? node->help : "";
}

// What the node types tell the engine (nodes_node_types, node_types.cpp):
// the keyword (keyword_passes.cpp) and the rows that judge their words as
// numbers (number.cpp), one judge for each NUMBER row of the list.
extern const EngineKeywordKind nodes_keyword_kind;
#define NODES_JUDGE(name)                                               \
    int nodes_judge_##name(const char *word, const parser_node_t *node, \
                           parser_result_t *entry);
#define NODES_DECLARE_JUDGE(name, tag, record, checked_as, role) \
    CLIPARSE_NODE_ROLE(role, CLIPARSE_NODE_NONE, NODES_JUDGE,    \
                       CLIPARSE_NODE_NONE, CLIPARSE_NODE_NONE)   \
    (name)
CLIPARSE_NODE_TYPES(NODES_DECLARE_JUDGE)
#undef NODES_DECLARE_JUDGE
#undef NODES_JUDGE

// The built-in node types by their place in the list, and each one's row of
// an operations table, for a table of the library's own that takes some of
// them as they are or with an operation of its own (the pager's filter
// grammar).  Read in constant initialisers: no copy of it is stored.
#define NODES_TYPE(name, tag, record, checked_as, role) nodes_type_##name,
enum NodesType : uint32_t { CLIPARSE_NODE_TYPES(NODES_TYPE) nodes_type_count };
#undef NODES_TYPE
#define NODES_ROW(name, tag, record, checked_as, role) PARSER_NODE_OPS(name),
constexpr parser_node_ops_t nodes_rows[nodes_type_count] = {
    CLIPARSE_NODE_TYPES(NODES_ROW)};
#undef NODES_ROW

#endif  // CLIPARSE_NODES_PRIVATE_H
