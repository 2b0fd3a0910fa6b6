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

// What the node types tell the engine when the library is loaded, in one
// constructor (basic.cpp): which rows are keywords (keyword_passes.cpp) and
// which judge their words as numbers (number.cpp).
extern const engine_keyword_kind nodes_keyword_kind;
extern const engine_value_kind nodes_number_kinds[engine_value_kind_count];

#endif  // CLIPARSE_NODES_PRIVATE_H
