// The parse engine's internal interface: the search, the descents and the
// results clean-up, the operations-table accessors and the holds on
// generated subtrees.  Used by the node types, help and the editor; nothing
// here is exported.
#ifndef CLIPARSE_ENGINE_PRIVATE_H
#define CLIPARSE_ENGINE_PRIVATE_H

#include "base/base_private.h"
#include "cliparse.h"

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

// The error text of a results block that has no room for another entry.
inline constexpr char engine_results_full[] = "Results memory is full.";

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

// Generated headers that the running parse or a walk still refers to are
// held: a held header survives the regeneration of its dyn_id.  Holds
// nest; each hold is ended by an unhold or, for a parse, by the end of the
// parse.  A header that is no longer held and has been superseded by a newer
// generation of its dyn_id is released by the unhold.
void dyn_subtree_hold(parser_config_t *context, const parser_node_t *header);
void dyn_subtree_unhold(parser_config_t *context, const parser_node_t *header);
// Ends every hold (the parse refers to no header any more).
void dyn_subtree_release_holds(parser_config_t *context);
// Releases one recorded header, held or not; an unknown one is ignored.
void dyn_subtree_release_header(parser_config_t *context,
                                const parser_node_t *header);

// Expansion counting, maximal expansion and the expansion listing.  Like
// the help for a level, each walk visits at most
// parser_expansion_depth_limit nested lists, the one it starts from
// included (`depth` counts the subtree levels already entered), so a
// grammar whose subtrees contain themselves still ends.
constexpr int parser_expansion_depth_limit = 32;

#endif  // CLIPARSE_ENGINE_PRIVATE_H
