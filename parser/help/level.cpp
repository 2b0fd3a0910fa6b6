// Help for a level: the help line of every node of one list.
// May call: the engine's list walk and the help text table.

#include "cliparse.h"
#include "help/help_private.h"

namespace {

// Subtrees nested deeper than this are not listed: it ends the listing of
// a grammar whose subtrees contain themselves.
constexpr int kMaxLevelHelpDepth = 32;
thread_local int level_help_depth = 0;

}  // namespace

void display_node_help(const parser_node_t *node, parser_config_t *context) {
    if (node->level <= context->level)
        engine_ops(context, node).display_help(node, context);
}

// Never follows `next`; a subtree node lists its own subtree through this
// walk again, so nested subtrees merge into the same table.
void list_level_help(const parser_node_t *list, parser_config_t *context) {
    if (level_help_depth >= kMaxLevelHelpDepth)
        return;
    level_help_depth++;
    const parser_node_t *node = list;
    while (node != nullptr) {
        const parser_node_t *node_as_given = node;
        const parser_node_t *shown = node;
        if (node->type == PARSER_NODE_DYN_SUBTREE)
            shown = parser_get_dynamic_subtree(node, context);
        if (shown == nullptr) {
            node = node->alternative;
            continue;
        }
        node = shown->alternative;
        if (shown == node_as_given) {
            display_node_help(shown, context);
            continue;
        }
        // A generated header outlives any regeneration inside its subtree.
        dyn_subtree_hold(context, shown);
        display_node_help(shown, context);
        dyn_subtree_unhold(context, shown);
    }
    level_help_depth--;
}

void parser_display_help_for_level(const parser_node_t *list,
                                   parser_config_t *context) {
    if (list == nullptr)
        return;
    parser_start_help_text(context);
    if (list->type == PARSER_NODE_DYNAMIC)
        display_node_help(list, context);
    else
        list_level_help(list, context);
    parser_stop_help_text(context);
}
