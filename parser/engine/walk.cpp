// The help for one list, the walk that the subtree node types run on their
// subtrees, and the calls of the display_help operations.
// May call: generated subtree tracking, node operations through the
// operations table and the help table's batch.

#include "cliparse.h"
#include "engine/engine_private.h"

namespace {

// The library's own subtree listings run inside the walk, which knows its
// depth; any other display_help is called as it is.
// (The SUBTREE rows of the list of node types.)
#define WALK_IS(name) ops.display_help == parser_sub_display_help_##name ||
#define WALK_IS_ROW(name, tag, record, checked_as, role)             \
    CLIPARSE_NODE_ROLE(role, CLIPARSE_NODE_NONE, CLIPARSE_NODE_NONE, \
                       CLIPARSE_NODE_NONE, WALK_IS)                  \
    (name)
bool lists_a_subtree(const parser_node_ops_t &ops) {
    // (The false ends the chain of the rows' tests.)
    // NOLINTNEXTLINE(readability-simplify-boolean-expr)
    return CLIPARSE_NODE_TYPES(WALK_IS_ROW) false;
}
#undef WALK_IS_ROW
#undef WALK_IS

// The batched display_help only hands lines to the table, which may keep
// them in its batch; any other may read the chain, so it gets it sorted
// and complete.
__attribute__((noinline)) void call_display_help(
    const parser_node_ops_t &ops, const parser_node_t *node,
    parser_config_t *context, parser_display_help_fn *batched) {
    if (ops.display_help == batched)
        base_help_batch_begin(context);
    else
        base_help_batch_flush();
    ops.display_help(node, context);
}

}  // namespace

void display_node_help(const parser_node_t *node, parser_config_t *context,
                       parser_display_help_fn *batched) {
    if (node->level <= context->level)
        call_display_help(engine_ops(context, node), node, context, batched);
}

// Never follows `next`; a subtree node lists its own subtree through this
// walk again, so nested subtrees merge into the same table.
void list_level_help(const parser_node_t *list, parser_config_t *context,
                     int depth, parser_display_help_fn *batched) {
    if (depth >= engine_expansion_depth_limit)
        return;
    engine_walk_list(list, context, [&](const parser_node_t *node) {
        const parser_node_ops_t &ops = engine_ops(context, node);
        if (node->level > context->level)
            return true;
        if (lists_a_subtree(ops))
            engine_subtree_help(node, context, depth, batched);
        else
            call_display_help(ops, node, context, batched);
        return true;
    });
    if (depth == 0)
        base_help_batch_flush();
}
