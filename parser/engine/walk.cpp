// The help for one list, the walk that the subtree node types run on their
// subtrees.
// May call: generated subtree tracking and node operations through the
// operations table.

#include "cliparse.h"
#include "engine/engine_private.h"

namespace {

// The library's own subtree listings run inside the walk, which knows its
// depth; any other display_help is called as it is.
bool lists_a_subtree(const parser_node_ops_t &ops) {
    return ops.display_help == parser_sub_display_help_subtree ||
           ops.display_help == parser_sub_display_help_dyn_subtree;
}

}  // namespace

void display_node_help(const parser_node_t *node, parser_config_t *context) {
    if (node->level <= context->level)
        engine_ops(context, node).display_help(node, context);
}

// Never follows `next`; a subtree node lists its own subtree through this
// walk again, so nested subtrees merge into the same table.
void list_level_help(const parser_node_t *list, parser_config_t *context,
                     int depth) {
    if (depth >= parser_expansion_depth_limit)
        return;
    engine_walk_list(list, context, [&](const parser_node_t *node) {
        const parser_node_ops_t &ops = engine_ops(context, node);
        if (node->level > context->level)
            return true;
        if (lists_a_subtree(ops))
            engine_subtree_help(node, context, depth);
        else
            ops.display_help(node, context);
        return true;
    });
}
