// The quiet search's internals, which only parser/engine uses: the ways a
// list is searched and the one place that chooses among them, the answers
// and descents the search shares with the driver, and what the search
// reads of the keyword index.  The folder's face for the other folders is
// engine_private.h.
#ifndef CLIPARSE_SEARCH_PRIVATE_H
#define CLIPARSE_SEARCH_PRIVATE_H

#include <atomic>

#include "cliparse.h"
#include "engine/engine_private.h"
#include "engine/list_index_private.h"

// The same on the traced or the quiet path (a caller on that path).
template <bool kTraced>
void find_best_match_as(const char *word, const parser_node_t *list,
                        parser_config_t *context, int *count);
// Matches the word inside the subtree of a node that answered with a
// subtree: a single match keeps the descent (with a breadcrumb), anything
// else undoes it completely; *count gains the matches inside.  False when
// the walk of the enclosing list must end.  The traced search's descents
// take no trial blocks.
bool engine_descend(const char *word, const parser_node_t *subtree_node,
                    parser_config_t *context, int *count, bool traced);

// Undoes every descent made since the stack held `depth` states and the
// breadcrumbs `crumbs` crumbs.
void engine_drop_descents_to(parser_config_t *context, int32_t depth,
                             int32_t crumbs);

// An answer where no descent of the list is to be undone (the quiet
// path): an exact one wins, a partial one counts.  True for an exact one,
// which ends the search of the list.
inline bool engine_take_answer(const parser_node_t *node, int match,
                               parser_config_t *context, int *count) {
    if (match == PARSER_MATCH_EXACT) {
        *count = 1;
        context->best_match = node;
        return true;
    }
    if (match == PARSER_MATCH_PARTIAL) {
        (*count)++;
        if (context->best_match == nullptr)
            context->best_match = node;
    }
    return false;
}

// The answer of a node whose row judges its words (EngineValueKind),
// with the entry its results call would store in *judged (named by its
// node when accepted); false for any other row.
inline bool engine_judge_value(const char *word, const parser_node_t *node,
                               parser_parse_fn *parse, parser_result_t *judged,
                               int *match) {
    const EngineValueKind *kinds = nodes_node_types.values;
    for (int i = 0; i < engine_value_kind_count; i++) {
        if (parse != kinds[i].parse)
            continue;
        bool accepted = kinds[i].judge(word, node, judged) == 0;
        if (accepted)
            judged->node = node;
        *match = accepted ? PARSER_MATCH_EXACT : PARSER_MATCH_NONE;
        return true;
    }
    return false;
}

// The quiet search of a list of one node, the most common (a value, the
// end of the line): probed at once, with no more state than its answer
// needs (no descent was made in the list before it).  Given `judged`, a
// node whose row judges its words (EngineValueKind) is judged instead,
// and when accepted judged->node names it and the entry holds the kind and
// value its results call would store.
inline void engine_search_one(const char *word, const parser_node_t *node,
                              parser_config_t *context, int *count,
                              parser_result_t *judged) {
    if (node->level > context->level)
        return;
    int match = PARSER_MATCH_NONE;
    parser_parse_fn *parse = engine_ops(context, node).parse;
    if (judged == nullptr ||
        !engine_judge_value(word, node, parse, judged, &match))
        parse(word, node, context, nullptr, &match);
    if (match == PARSER_MATCH_SUBTREE)
        engine_descend(word, node, context, count, false);
    else
        engine_take_answer(node, match, context, count);
}

// The ways a list is searched, chosen here alone, in two steps: the first
// (engine_first_strategy) as the list comes, inline in the driver's word
// (engine_search_word) and in find_best_match_as, which the descents call;
// the second (engine_several_strategy) for a quiet list of
// several nodes, in search.cpp, once the thread's index has been looked at.
enum class EngineStrategy {
    dynamic_head,   // the driver's list is a dynamic node: its counts answer
    one,            // quiet, one node and no dyn_subtree: probed at once, in
                    // a frame of its own; given room, a value is judged
    several,        // quiet, any other list: the second step chooses
    declared_keys,  // a declared grammar's list of keywords alone met
                    // before: answered for from its index, without a frame
    indexed,        // a declared grammar's other lists: the nodes its index
                    // leaves are probed (none: the list's shape chooses)
    passed_over,    // six nodes or more: the keywords that refuse the word
                    // are passed over in one call
    walked,         // traced, or fewer nodes: every visible node is probed
};

// The first step.  Only the driver's own list (`at_driver`) may be headed
// by a dynamic node that answers for it.
template <bool kTraced>
inline EngineStrategy engine_first_strategy(const parser_node_t *list,
                                            bool at_driver) {
    if (at_driver && list->type == PARSER_NODE_DYNAMIC)
        return EngineStrategy::dynamic_head;
    if (kTraced)
        return EngineStrategy::walked;
    if (list != nullptr && list->alternative == nullptr &&
        list->type != PARSER_NODE_DYN_SUBTREE)
        return EngineStrategy::one;
    return EngineStrategy::several;
}

// The second step, from what engine_index_quick_keys found: its keywords
// (or null) and the count it left.
inline EngineStrategy engine_several_strategy(const parser_node_t *list,
                                              const EngineIndexKey *keys,
                                              int quick) {
    if (keys != nullptr)
        return EngineStrategy::declared_keys;
    if (quick == engine_index_look_up)
        return EngineStrategy::indexed;
    return engine_list_is_narrow(list) ? EngineStrategy::walked
                                       : EngineStrategy::passed_over;
}

// A quiet list of several nodes (or none), searched as the second step
// chooses.
void engine_search_several(const char *word, const parser_node_t *list,
                           parser_config_t *context, int *count);

// A dynamic head answers through the context's counts.
inline void engine_ask_dynamic_head(parser_config_t *context,
                                    const parser_node_t *head, int *exact,
                                    int *possible) {
    int match = PARSER_MATCH_NONE;
    engine_ops(context, head)
        .parse(context->word, head, context, nullptr, &match);
    *exact = context->dyn_exact;
    *possible = context->dyn_possible;
    if (*exact == 1)
        context->best_match = head;
    else if (*possible > 0)
        context->possible_match = head;
}

// The driver's word in its list (not null): the matches in *exact (and a
// dynamic head's possible ones in *possible), the chosen node in
// best_match or possible_match.  `judged` as for engine_search_one.  True
// when a descent found its block full.  A privileged dynamic level is as
// invisible as any privileged node: no match, without asking its
// callbacks.
template <bool kTraced>
inline bool engine_search_word(parser_config_t *context,
                               const parser_node_t *list, int *exact,
                               int *possible, parser_result_t *judged) {
    switch (engine_first_strategy<kTraced>(list, true)) {
    case EngineStrategy::dynamic_head:
        if (list->level <= context->level)
            engine_ask_dynamic_head(context, list, exact, possible);
        return false;
    case EngineStrategy::one:
        engine_search_one(context->word, list, context, exact, judged);
        break;
    default:  // several, or walked when traced
        if (kTraced)
            find_best_match_as<true>(context->word, list, context, exact);
        else
            engine_search_several(context->word, list, context, exact);
        break;
    }
    return context->status == PARSER_RESULT_ERROR;
}

#endif  // CLIPARSE_SEARCH_PRIVATE_H
