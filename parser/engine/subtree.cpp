// The subtree node types: the five operations of the subtree node and of
// the dyn_subtree node (a generated header answers as a subtree node does),
// reached through the operations table like any other node type's.
// May call: the engine's walk, clean-up and generated subtree tracking, and
// the output services.

#include <stdlib.h>

#include "cliparse.h"
#include "engine/engine_private.h"

namespace {

// A loop-checked subtree is refused once the line has entered its id.
bool subtree_is_refused(const parser_node_t *node, parser_config_t *context) {
    const auto *sub = reinterpret_cast<const parser_subtree_node_t *>(node);
    return sub->loop_check != 0 &&
           check_breadcrumb(context, PARSER_VALUE_SUBTREE, sub->subtree->id) !=
               0;
}

}  // namespace

int parser_sub_parse_subtree(const char * /*word*/, const parser_node_t *node,
                             parser_config_t *context,
                             parser_results_t * /*results*/, int *match) {
    if (subtree_is_refused(node, context)) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = PARSER_MATCH_SUBTREE;
    return 1;
}

const char *parser_sub_expand_subtree(const char * /*word*/,
                                      const parser_node_t *node,
                                      parser_config_t *context, int *match) {
    *match = subtree_is_refused(node, context) ? PARSER_MATCH_NONE
                                               : PARSER_MATCH_SUBTREE;
    return nullptr;
}

void engine_subtree_help(const parser_node_t *node, parser_config_t *context,
                         int depth, parser_display_help_fn *batched) {
    if (!subtree_is_refused(node, context))
        list_level_help(engine_subtree(node)->root, context, depth + 1,
                        batched);
}

// Called as a row (by a client's code, or for a row the walk does not
// know): no display_help below is taken for the library's own, so every
// line goes into the chain at once.
void parser_sub_display_help_subtree(const parser_node_t *node,
                                     parser_config_t *context) {
    engine_subtree_help(node, context, 0);
}

void parser_sub_display_debug_subtree(const parser_node_t *node) {
    parser_printf("NODE: Subtree %d\n", engine_subtree(node)->id);
}

void parser_sub_cleanup_subtree(parser_result_t *entry,
                                parser_config_t *context) {
    if (entry->subtree == nullptr)
        return;
    clean_up_results(entry->subtree, context);
    free(entry->subtree);
    entry->subtree = nullptr;
}

// A generated header answers as a subtree node does.
int parser_sub_parse_dyn_subtree(const char *word, const parser_node_t *node,
                                 parser_config_t *context,
                                 parser_results_t *results, int *match) {
    return parser_sub_parse_subtree(word, node, context, results, match);
}

const char *parser_sub_expand_dyn_subtree(const char *word,
                                          const parser_node_t *node,
                                          parser_config_t *context,
                                          int *match) {
    return parser_sub_expand_subtree(word, node, context, match);
}

void parser_sub_display_help_dyn_subtree(const parser_node_t *node,
                                         parser_config_t *context) {
    parser_sub_display_help_subtree(node, context);
}

void parser_sub_display_debug_dyn_subtree(const parser_node_t *node) {
    parser_sub_display_debug_subtree(node);
}

// The entry's child block goes first (its entries point into the header),
// then the header itself.
void parser_sub_cleanup_dyn_subtree(parser_result_t *entry,
                                    parser_config_t *context) {
    parser_sub_cleanup_subtree(entry, context);
    engine_dyn_subtree_release_header(context, entry->node);
}
