// Test support for the node types' suites: a parse call, and the results
// block a results call is handed.
#ifndef CLIPARSE_TESTS_NODES_SUPPORT_H
#define CLIPARSE_TESTS_NODES_SUPPORT_H

#include <stdint.h>
#include <string.h>

#include "cliparse.h"

namespace nodes_test {

using ParseFn = int (*)(const char *, const parser_node_t *, parser_config_t *,
                        parser_results_t *, int *);

constexpr uint8_t kFill = 0xa5;  // value bytes before the call

// A block as the engine hands it to a results call: `count` entries in use,
// and the node and a null subtree block already in the next free entry.
inline parser_results_t prepared_block(const parser_node_t *node,
                                       uint32_t count) {
    parser_results_t block;
    memset(&block, kFill, sizeof block);
    block.count = count;
    if (count < PARSER_MAX_RESULTS) {
        block.entries[count].node = node;
        block.entries[count].subtree = nullptr;
    }
    return block;
}

}  // namespace nodes_test

#endif
