// Declarations shared by the library's units (and reached by its tests);
// nothing here is exported.
#ifndef CLIPARSE_PARSER_PRIVATE_H
#define CLIPARSE_PARSER_PRIVATE_H

#include "cliparse.h"

/* ------------------------------------------------------------------------
 * Parse engine internals
 * ------------------------------------------------------------------------ */

// Adds to *count the matches of word in list (an exact match sets it to 1
// and ends the walk), leaves the chosen node in best_match and keeps the
// single-match subtree descents on the state stack.
void find_best_match(const char *word, const parser_node_t *list,
                     parser_config_t *context, int *count);
// Pops the latest saved state and returns its subtree node; with drop the
// descent is undone (its results block released, its entry removed).
const parser_node_t *restore_state(parser_config_t *context, int drop);
// Runs the cleanup operation of every entry's node, in entry order.
void clean_up_results(parser_results_t *results, parser_config_t *context);
// 1 when the context's breadcrumb record holds the pair, else 0.
int check_breadcrumb(parser_config_t *context, int type, int id);
// Calls the node's display_help unless the node is above the context's
// level.
void display_node_help(const parser_node_t *node, parser_config_t *context);
// Help lines of every node of one list, dyn_subtree nodes replaced by their
// generated headers and subtrees listed in place.
void list_level_help(const parser_node_t *list, parser_config_t *context);

// The operations-table row of a node under the context's grammar.
inline const parser_node_ops_t &engine_ops(const parser_config_t *context,
                                           const parser_node_t *node) {
    return context->tree->ops[node->type];
}

// The subtree record of a subtree node or of a generated header (both
// records begin with the same three fields).
inline const parser_subtree_t *engine_subtree(const parser_node_t *node) {
    return reinterpret_cast<const parser_subtree_node_t *>(node)->subtree;
}

// The earlier names of the two accessors above, kept for the units that
// still use them.
inline const parser_node_ops_t &node_ops(const parser_config_t *context,
                                         const parser_node_t *node) {
    return engine_ops(context, node);
}
inline const parser_subtree_t *node_subtree(const parser_node_t *node) {
    return engine_subtree(node);
}

// Generated headers that the running parse still refers to are held: a held
// header survives the regeneration of its dyn_id until the parse ends.
void dyn_subtree_hold(parser_config_t *context, const parser_node_t *header);
// Ends every hold (the parse refers to no header any more).
void dyn_subtree_release_holds(parser_config_t *context);
// Releases one recorded header, held or not; an unknown one is ignored.
void dyn_subtree_release_header(parser_config_t *context,
                                const parser_node_t *header);

// A trace line prints when parser_debug_level is at least its threshold.
inline bool parser_trace(int threshold) {
    return parser_debug_level >= threshold;
}

// Expansion counting, maximal expansion and the expansion listing.  Like
// the help for a level, each walk visits at most
// parser_expansion_depth_limit nested lists, the one it starts from
// included (`depth` counts the subtree levels already entered), so a
// grammar whose subtrees contain themselves still ends.
constexpr int parser_expansion_depth_limit = 32;

// Adds the list's no-match, match and possible counts for the word;
// expansion_match becomes the first exact node while the match count is 0.
void count_list_expansions(const char *word, const parser_node_t *list,
                           parser_config_t *context, int *no_match,
                           int *match, int *possible, int depth = 0);
// Writes into buffer the common prefix of the texts of the list's exact
// candidates (subtrees included), at most size - 1 characters.
void maximal_expand_list(const char *word, const parser_node_t *list,
                         parser_config_t *context, char *buffer, size_t size,
                         int depth = 0);
// Raises *count for, and puts the help of, every node of the list that
// expands to the context's word exactly (or partially, with
// include_partial); writes a newline before the first node of the listing.
void list_level_expansions(const char *word, int *count,
                           const parser_node_t *list,
                           parser_config_t *context, int include_partial,
                           int depth = 0);

#endif  // CLIPARSE_PARSER_PRIVATE_H
