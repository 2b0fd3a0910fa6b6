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

#endif  // CLIPARSE_NODES_PRIVATE_H
