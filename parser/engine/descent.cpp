// The descents of the search: the saved states and the results blocks of
// the subtrees it enters (tried in the trying frame, kept on the heap),
// their undoing, the results clean-up and the breadcrumbs.
// May call: the search (inside a subtree), node operations through the
// operations table, generated subtree tracking and the output services.

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "engine/search_private.h"

namespace {

const char kSubtreeFailed[] = "Subtree parse failed";

void add_breadcrumb(parser_config_t *context, int32_t id) {
    parser_breadcrumbs_t *crumbs = context->breadcrumbs;
    if (crumbs->count >= PARSER_MAX_BREADCRUMBS) {
        if (base_trace(1))
            parser_printf("*** no room for more breadcrumbs\n");
        return;
    }
    if (base_trace(1))
        parser_printf("*** adding breadcrumb (%d,%d)\n", PARSER_VALUE_SUBTREE,
                      id);
    crumbs->crumbs[crumbs->count].type = PARSER_VALUE_SUBTREE;
    crumbs->crumbs[crumbs->count].id = id;
    crumbs->count++;
}

// Results blocks of descents still being tried on the quiet path: they lie
// in the trying frame, and only a kept descent gets a block of the heap
// (a tried descent that fails allocates nothing).  Nested tries, and
// parses that a node's probe starts, are listed up to the capacity; a try
// beyond it takes a block of the heap at once.
struct TrialBlocks {
    parser_results_t *block[4 * PARSER_STACK_DEPTH];
    int count;
};
__attribute__((
    tls_model("initial-exec"))) thread_local TrialBlocks trial_blocks;

bool is_trial_block(const parser_results_t *block) {
    for (int i = trial_blocks.count; i-- > 0;)
        if (trial_blocks.block[i] == block)
            return true;
    return false;
}

void forget_trial_block(const parser_results_t *block) {
    for (int i = trial_blocks.count; i-- > 0;)
        if (trial_blocks.block[i] == block) {
            trial_blocks.block[i] = trial_blocks.block[--trial_blocks.count];
            return;
        }
}

// A released descent's block goes back to the heap unless it is a trial's.
void release_block(parser_results_t *block) {
    if (!is_trial_block(block))
        free(block);
}

// Pushes the state for a descent into the subtree node and makes a new,
// empty results block current: `trial` (which must then be listed) or,
// without one, a block of the heap.  False (nothing saved) when the stack
// or memory is exhausted or the current block is full; the last sets the
// parse's status.
bool save_state(parser_config_t *context, const parser_node_t *subtree_node,
                parser_results_t *trial) {
    if (context->stack_depth >= PARSER_STACK_DEPTH) {
        base_low_memory(kSubtreeFailed);
        return false;
    }
    parser_results_t *parent = context->results;
    if (engine_block_full(context, parent))
        return false;
    parser_state_t &state = context->stack[context->stack_depth];
    state.word = context->word;
    state.word_index = context->word_index;
    state.node = context->node;
    state.results = parent;
    state.subtree = subtree_node;
    if (base_trace(9)) {
        parser_printf("    saving state[%d]: node = %p, subtree %p,\n",
                      context->stack_depth,
                      static_cast<const void *>(context->node),
                      static_cast<const void *>(subtree_node));
        parser_printf(
            "                     result = %p, index = %d, "
            "word = %s\n",
            static_cast<void *>(parent), context->word_index, context->word);
    }
    parser_results_t *block = trial;
    if (block != nullptr)
        block->count = 0;  // nothing but whole kind-7 entries goes in
    else
        block = static_cast<parser_results_t *>(
            calloc(1, sizeof(parser_results_t)));
    if (block == nullptr) {
        base_low_memory(kSubtreeFailed);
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

// A kept trial's block moves to the heap, zero-filled beyond its entries;
// every pointer to it (its entry in the parent block, the current block,
// the states of descents kept inside it) follows.  False without memory.
bool keep_trial(parser_config_t *context, int32_t depth,
                parser_results_t *trial) {
    // malloc and clearing the rest: the C library's calloc takes its slow
    // path for every block, malloc reuses a freed one from its cache.
    auto *block =
        static_cast<parser_results_t *>(malloc(sizeof(parser_results_t)));
    if (block == nullptr)
        return false;
    const uint32_t count = trial->count;
    memset(block, 0, offsetof(parser_results_t, entries));
    block->count = count;
    memcpy(block->entries, trial->entries, count * sizeof trial->entries[0]);
    memset(block->entries + count, 0,
           (PARSER_MAX_RESULTS - count) * sizeof block->entries[0]);
    parser_results_t *parent = context->stack[depth].results;
    parent->entries[parent->count - 1].subtree = block;
    if (context->results == trial)
        context->results = block;
    for (int32_t d = depth + 1; d < context->stack_depth; d++)
        if (context->stack[d].results == trial)
            context->stack[d].results = block;
    return true;
}

}  // namespace

// Undoes every descent made since the stack held `depth` states and the
// breadcrumb record `crumbs` crumbs, nested kept descents first, so that
// the block current then is current again and no undone descent leaves a
// breadcrumb.
void engine_drop_descents_to(parser_config_t *context, int32_t depth,
                             int32_t crumbs) {
    while (context->stack_depth > depth)
        restore_state(context, 1);
    context->breadcrumbs->count = crumbs;
}

// Matches the word inside the subtree: a single match keeps the descent
// (with a breadcrumb), anything else undoes it completely.  False when the
// walk of the enclosing list must end.  One body for the quiet and the
// traced search (whose descents take no trial blocks): a descent costs far
// more than the test.
bool engine_descend(const char *word, const parser_node_t *subtree_node,
                    parser_config_t *context, int *count, bool traced) {
    int32_t depth = context->stack_depth;
    int32_t crumbs = context->breadcrumbs->count;
    parser_results_t trial_storage;
    parser_results_t *trial = nullptr;
    if (!traced && trial_blocks.count < 4 * PARSER_STACK_DEPTH) {
        trial = &trial_storage;
        trial_blocks.block[trial_blocks.count++] = trial;
    }
    if (!save_state(context, subtree_node, trial)) {
        if (trial != nullptr)
            forget_trial_block(trial);
        return false;
    }
    // A generated header stays alive while its subtree is searched (the
    // search may meet its dyn_subtree node again) and, once kept, until the
    // parse ends.
    bool generated = subtree_node->type == PARSER_NODE_DYN_SUBTREE;
    if (generated)
        engine_dyn_subtree_hold(context, subtree_node);
    int inner = 0;
    const parser_subtree_t *subtree = engine_subtree(subtree_node);
    if (traced)
        find_best_match_as<true>(word, subtree->root, context, &inner);
    else
        find_best_match_as<false>(word, subtree->root, context, &inner);
    *count += inner;
    bool keep = inner == 1 && context->status != PARSER_RESULT_ERROR;
    bool no_memory =
        keep && trial != nullptr && !keep_trial(context, depth, trial);
    if (no_memory) {
        // As a block that could not be had before the try: no descent,
        // no matches of it, and the walk of this list ends.
        keep = false;
        *count -= inner;
        base_low_memory(kSubtreeFailed);
    }
    if (keep)
        add_breadcrumb(context, subtree->id);
    else
        engine_drop_descents_to(context, depth, crumbs);
    if (trial != nullptr)
        forget_trial_block(trial);  // moved to the heap, or dropped
    if (generated && !keep)
        engine_dyn_subtree_unhold(context, subtree_node);
    return !no_memory && context->status != PARSER_RESULT_ERROR;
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
        release_block(context->results);
        state.results->count--;
    }
    context->node = state.node;
    context->results = state.results;
    if (base_trace(9)) {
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
    const int32_t trace = base_debug_level();
    if (trace >= 7)
        parser_printf("*** clean up results\n");
    const bool traced = trace >= 9;
    for (uint32_t i = 0; i < results->count; i++) {
        parser_result_t *entry = &results->entries[i];
        const parser_node_t *node = entry->node;
        if (traced) {
            parser_printf("clean_up: ");
            engine_ops(context, node).display_debug(node);
        }
        parser_cleanup_fn *cleanup = engine_ops(context, node).cleanup;
        if (cleanup != nodes_node_types.cleanup_nothing)
            cleanup(entry, context);
    }
}

int check_breadcrumb(parser_config_t *context, int type, int id) {
    if (base_trace(1))
        parser_printf("*** check for breadcrumb (%d,%d)\n", type, id);
    const parser_breadcrumbs_t *crumbs = context->breadcrumbs;
    if (crumbs == nullptr)
        return 0;
    for (int32_t i = 0; i < crumbs->count && i < PARSER_MAX_BREADCRUMBS; i++)
        if (crumbs->crumbs[i].type == type && crumbs->crumbs[i].id == id)
            return 1;
    return 0;
}
