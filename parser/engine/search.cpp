// The best-match search: probing a list through the operations table,
// descents into subtrees with saved state and nested results blocks, their
// undoing, the results clean-up and the breadcrumbs.
// May call: node operations through the operations table, generated subtree
// tracking and the output services.

#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "engine/engine_private.h"

namespace {

const char kSubtreeFailed[] =
    "XXX Little memory remains.  Subtree parse failed\n";

// A match kind outside 1 to 4 selects nothing.
int valid_match(int match) {
    return match >= PARSER_MATCH_EXACT && match <= PARSER_MATCH_SUBTREE
               ? match
               : PARSER_MATCH_NONE;
}

void add_breadcrumb(parser_config_t *context, int32_t id) {
    parser_breadcrumbs_t *crumbs = context->breadcrumbs;
    if (crumbs->count >= PARSER_MAX_BREADCRUMBS) {
        if (parser_trace(1))
            parser_printf("*** no room for more breadcrumbs\n");
        return;
    }
    if (parser_trace(1))
        parser_printf("*** adding breadcrumb (%d,%d)\n", PARSER_VALUE_SUBTREE,
                      id);
    crumbs->crumbs[crumbs->count].type = PARSER_VALUE_SUBTREE;
    crumbs->crumbs[crumbs->count].id = id;
    crumbs->count++;
}

// Undoes every descent made since the stack held `depth` states and the
// breadcrumb record `crumbs` crumbs, nested kept descents first, so that
// the block current then is current again and no undone descent leaves a
// breadcrumb.
void drop_descents_to(parser_config_t *context, int32_t depth, int32_t crumbs) {
    while (context->stack_depth > depth)
        restore_state(context, 1);
    context->breadcrumbs->count = crumbs;
}

// Pushes the state for a descent into the subtree node and makes a new,
// empty results block current.  False (nothing saved) when the stack or
// memory is exhausted or the current block is full; the last sets the
// parse's status.
bool save_state(parser_config_t *context, const parser_node_t *subtree_node) {
    if (context->stack_depth >= PARSER_STACK_DEPTH) {
        parser_printf("%s", kSubtreeFailed);
        return false;
    }
    parser_results_t *parent = context->results;
    if (parent->count >= PARSER_MAX_RESULTS) {
        context->error_text = engine_results_full;
        context->status = PARSER_RESULT_ERROR;
        return false;
    }
    parser_state_t &state = context->stack[context->stack_depth];
    state.word = context->word;
    state.word_index = context->word_index;
    state.node = context->node;
    state.results = parent;
    state.subtree = subtree_node;
    if (parser_trace(9)) {
        parser_printf("    saving state[%d]: node = %p, subtree %p,\n",
                      context->stack_depth,
                      static_cast<const void *>(context->node),
                      static_cast<const void *>(subtree_node));
        parser_printf(
            "                     result = %p, index = %d, "
            "word = %s\n",
            static_cast<void *>(parent), context->word_index, context->word);
    }
    auto *block =
        static_cast<parser_results_t *>(calloc(1, sizeof(parser_results_t)));
    if (block == nullptr) {
        parser_printf("%s", kSubtreeFailed);
        return false;
    }
    const parser_subtree_t *subtree = engine_subtree(subtree_node);
    parser_result_t &entry = parent->entries[parent->count++];
    entry.kind = PARSER_VALUE_SUBTREE;
    entry.value.u64 = static_cast<uint32_t>(subtree->id);
    entry.node = subtree_node;
    entry.subtree = block;
    context->results = block;
    context->stack_depth++;
    return true;
}

// Matches the word inside the subtree: a single match keeps the descent
// (with a breadcrumb), anything else undoes it completely.  False when the
// walk of the enclosing list must end.
bool descend(const char *word, const parser_node_t *subtree_node,
             parser_config_t *context, int *count) {
    int32_t depth = context->stack_depth;
    int32_t crumbs = context->breadcrumbs->count;
    if (!save_state(context, subtree_node))
        return false;
    // A generated header stays alive while its subtree is searched (the
    // search may meet its dyn_subtree node again) and, once kept, until the
    // parse ends.
    bool generated = subtree_node->type == PARSER_NODE_DYN_SUBTREE;
    if (generated)
        dyn_subtree_hold(context, subtree_node);
    int inner = 0;
    const parser_subtree_t *subtree = engine_subtree(subtree_node);
    find_best_match(word, subtree->root, context, &inner);
    *count += inner;
    bool keep = inner == 1 && context->status != PARSER_RESULT_ERROR;
    if (keep)
        add_breadcrumb(context, subtree->id);
    else
        drop_descents_to(context, depth, crumbs);
    if (generated && !keep)
        dyn_subtree_unhold(context, subtree_node);
    return context->status != PARSER_RESULT_ERROR;
}

void trace_node(const parser_node_t *node, parser_config_t *context) {
    parser_printf("%p ", static_cast<const void *>(node));
    engine_ops(context, node).display_debug(node);
}

}  // namespace

// One probe per visible node.  An exact match wins at once: it undoes the
// descents kept earlier in this list (and their breadcrumbs), so that its
// result goes into the block that was current when the list was entered.
// The per-node trace level is looked up once per list: the probes run no
// action that could change it.
void find_best_match(const char *word, const parser_node_t *list,
                     parser_config_t *context, int *count) {
    if (parser_trace(4))
        parser_printf("*** finding best match:  node = %p, word = '%s'\n",
                      static_cast<const void *>(list), word);
    int32_t depth = context->stack_depth;
    int32_t crumbs = context->breadcrumbs->count;
    const bool trace = parser_trace(5);
    engine_walk_list(list, context, [&](const parser_node_t *candidate) {
        if (candidate->level > context->level) {
            if (trace)
                parser_printf("[security violation]\n");
            return true;
        }
        int match = PARSER_MATCH_NONE;
        engine_ops(context, candidate)
            .parse(word, candidate, context, nullptr, &match);
        match = valid_match(match);
        if (match == PARSER_MATCH_EXACT) {
            if (trace) {
                parser_printf("[matched] ");
                parser_printf("%p ", static_cast<const void *>(candidate));
            }
            drop_descents_to(context, depth, crumbs);
            *count = 1;
            context->best_match = candidate;
            return false;
        }
        if (match == PARSER_MATCH_NONE && trace)
            parser_printf("[no match] ");
        if (match == PARSER_MATCH_PARTIAL) {
            if (trace)
                parser_printf("[possible match] ");
            (*count)++;
            if (context->best_match == nullptr)
                context->best_match = candidate;
        }
        if (match == PARSER_MATCH_SUBTREE && trace)
            parser_printf("[subtree] ");
        if (trace)
            trace_node(candidate, context);
        return match != PARSER_MATCH_SUBTREE ||
               descend(word, candidate, context, count);
    });
}

const parser_node_t *restore_state(parser_config_t *context, int drop) {
    if (context->stack_depth <= 0)
        return nullptr;
    context->stack_depth--;
    parser_state_t &state = context->stack[context->stack_depth];
    if (drop != 0) {
        context->word = state.word;
        context->word_index = state.word_index;
        clean_up_results(context->results, context);
        free(context->results);
        state.results->count--;
    }
    context->node = state.node;
    context->results = state.results;
    if (parser_trace(9)) {
        parser_printf("    restoring state[%d]: node = %p, subtree %p,\n",
                      context->stack_depth,
                      static_cast<const void *>(state.node),
                      static_cast<const void *>(state.subtree));
        parser_printf(
            "                        result = %p, index = %d, "
            "word = %s\n",
            static_cast<void *>(context->results), context->word_index,
            context->word);
    }
    return state.subtree;
}

void clean_up_results(parser_results_t *results, parser_config_t *context) {
    if (parser_trace(7))
        parser_printf("*** clean up results\n");
    for (uint32_t i = 0; i < results->count; i++) {
        parser_result_t *entry = &results->entries[i];
        const parser_node_t *node = entry->node;
        if (parser_trace(9)) {
            parser_printf("clean_up: ");
            engine_ops(context, node).display_debug(node);
        }
        engine_ops(context, node).cleanup(entry, context);
    }
}

int check_breadcrumb(parser_config_t *context, int type, int id) {
    if (parser_trace(1))
        parser_printf("*** check for breadcrumb (%d,%d)\n", type, id);
    const parser_breadcrumbs_t *crumbs = context->breadcrumbs;
    if (crumbs == nullptr)
        return 0;
    for (int32_t i = 0; i < crumbs->count && i < PARSER_MAX_BREADCRUMBS; i++)
        if (crumbs->crumbs[i].type == type && crumbs->crumbs[i].id == id)
            return 1;
    return 0;
}
