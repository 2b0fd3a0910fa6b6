// The help for one list, the walk that the subtree node types run on their
// subtrees, and the calls of the display_help operations.
// May call: generated subtree tracking, node operations through the
// operations table and the help table's batch.

#include "cliparse.h"
#include "engine/engine_private.h"

namespace {

// The library's own subtree listings run inside the walk, which knows its
// depth; any other display_help is called as it is.
bool lists_a_subtree(const parser_node_ops_t &ops) {
    return ops.display_help == parser_sub_display_help_subtree ||
           ops.display_help == parser_sub_display_help_dyn_subtree;
}

bool own_display_help(parser_display_help_fn *display_help) {
    // The keyword first: the row of nearly every node of a wide level.
    static parser_display_help_fn *const kOwn[] = {
        parser_sub_display_help_keyword,
        parser_sub_display_help_string,
        parser_sub_display_help_boolean,
        parser_sub_display_help_end_of_line,
        parser_sub_display_help_unsigned_number,
        parser_sub_display_help_signed_number,
        parser_sub_display_help_address,
        parser_sub_display_help_ipaddress,
        parser_sub_display_help_ipmask,
        parser_sub_display_help_ethaddress};
    for (parser_display_help_fn *own : kOwn)
        if (display_help == own)
            return true;
    return false;
}

// A node type's own display_help only hands lines to the table, which may
// keep them in its batch; any other may read the chain, so it gets it
// sorted and complete.
void call_display_help(const parser_node_ops_t &ops, const parser_node_t *node,
                       parser_config_t *context) {
    if (own_display_help(ops.display_help))
        help_batch_begin(context);
    else
        help_batch_flush();
    ops.display_help(node, context);
}

}  // namespace

bool engine_own_expand(parser_expand_fn *expand) {
    static parser_expand_fn *const kOwn[] = {
        parser_sub_expand_keyword,         parser_sub_expand_string,
        parser_sub_expand_boolean,         parser_sub_expand_end_of_line,
        parser_sub_expand_unsigned_number, parser_sub_expand_signed_number,
        parser_sub_expand_address,         parser_sub_expand_ipaddress,
        parser_sub_expand_ipmask,          parser_sub_expand_ethaddress,
        parser_sub_expand_subtree,         parser_sub_expand_dyn_subtree};
    for (parser_expand_fn *own : kOwn)
        if (expand == own)
            return true;
    return false;
}

void display_node_help(const parser_node_t *node, parser_config_t *context) {
    if (node->level <= context->level)
        call_display_help(engine_ops(context, node), node, context);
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
            call_display_help(ops, node, context);
        return true;
    });
    if (depth == 0)
        help_batch_flush();
}
