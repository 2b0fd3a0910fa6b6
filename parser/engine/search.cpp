// The best-match search: probing a list through the operations table,
// descents into subtrees with saved state and nested results blocks, their
// undoing, the results clean-up and the breadcrumbs.
// May call: node operations through the operations table, generated subtree
// tracking and the output services.

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "engine/engine_private.h"
#include "engine/list_index_private.h"

namespace {

// The most nodes an index may leave for one word (more: the list is walked).
constexpr int kIndexRoom = 64;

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
    parser_results_t *block = trial;
    if (block != nullptr)
        block->count = 0;  // nothing but whole kind-7 entries goes in
    else
        block = static_cast<parser_results_t *>(
            calloc(1, sizeof(parser_results_t)));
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

// Matches the word inside the subtree: a single match keeps the descent
// (with a breadcrumb), anything else undoes it completely.  False when the
// walk of the enclosing list must end.  One body for the quiet and the
// traced search (whose descents take no trial blocks): a descent costs far
// more than the test.
__attribute__((noinline)) bool descend(const char *word,
                                       const parser_node_t *subtree_node,
                                       parser_config_t *context, int *count,
                                       bool traced) {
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
        dyn_subtree_hold(context, subtree_node);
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
        parser_printf("%s", kSubtreeFailed);
    }
    if (keep)
        add_breadcrumb(context, subtree->id);
    else
        drop_descents_to(context, depth, crumbs);
    if (trial != nullptr)
        forget_trial_block(trial);  // moved to the heap, or dropped
    if (generated && !keep)
        dyn_subtree_unhold(context, subtree_node);
    return !no_memory && context->status != PARSER_RESULT_ERROR;
}

template <bool kTraced>
void trace_node(const parser_node_t *node, parser_config_t *context) {
    if (parser_trace_on<kTraced>(5)) {
        parser_printf("%p ", static_cast<const void *>(node));
        engine_ops(context, node).display_debug(node);
    }
}

// An exact match wins at once: it undoes the descents kept earlier in the
// list (only a kept descent leaves a state or a breadcrumb behind).
template <bool kTraced>
void take_exact(const parser_node_t *candidate, parser_config_t *context,
                int32_t depth, int32_t crumbs, int *count) {
    if (parser_trace_on<kTraced>(5)) {
        parser_printf("[matched] ");
        parser_printf("%p ", static_cast<const void *>(candidate));
    }
    if (context->stack_depth > depth)
        drop_descents_to(context, depth, crumbs);
    *count = 1;
    context->best_match = candidate;
}

template <bool kTraced>
void count_partial(const parser_node_t *candidate, parser_config_t *context,
                   int *count) {
    if (parser_trace_on<kTraced>(5))
        parser_printf("[possible match] ");
    (*count)++;
    if (context->best_match == nullptr)
        context->best_match = candidate;
}

// The probe's answer for a keyword the index cannot answer for.  Seldom
// (a longer text, or bytes that only the locale can tell apart).
__attribute__((noinline, cold)) int probe_key(const char *word,
                                              const parser_node_t *node,
                                              parser_config_t *context) {
    int match = PARSER_MATCH_NONE;
    engine_ops(context, node).parse(word, node, context, nullptr, &match);
    return match;
}

// The keywords of a list of keywords alone as its index keeps them: their
// nodes are read only when the word matches them or their probe must
// answer.  No keyword descends, and none is a trial's: an exact match
// leaves no descent of the list to undo.  Without kProbes, the answer
// stops at a keyword whose probe must answer and returns its place (else
// -1): the search of the list then needs no frame.
template <bool kProbes>
int answer_keys(const char *word, const engine_index_key *keys, int n,
                parser_config_t *context, int *count) {
    const int32_t level = context->level;
    for (int i = 0; i < n; i++) {
        const engine_index_key &key = keys[i];
        if (key.level > level)
            continue;
        int match = engine_index_key_answer(word, key);
        if (match == 0) {
            if (!kProbes)
                return i;
            match = probe_key(word, key.node, context);
        }
        if (match == PARSER_MATCH_EXACT) {
            *count = 1;
            context->best_match = key.node;
            return -1;
        }
        if (match == PARSER_MATCH_PARTIAL) {
            (*count)++;
            if (context->best_match == nullptr)
                context->best_match = key.node;
        }
    }
    return -1;
}

// The keywords from one whose probe must answer on.
__attribute__((noinline)) void answer_keys_probing(const char *word,
                                                   const engine_index_key *keys,
                                                   int n,
                                                   parser_config_t *context,
                                                   int *count) {
    answer_keys<true>(word, keys, n, context, count);
}

// The search of one list: the probe of each visible node and what its
// answer does.  Read once: the probes of one list see one grammar and one
// level.
template <bool kTraced>
class ListSearch {
public:
    ListSearch(const char *w, parser_config_t *c, int *n)
        : word(w),
          context(c),
          count(n),
          depth(c->stack_depth),
          crumbs(c->breadcrumbs->count),
          ops(c->tree->ops),
          level(c->level) {}

    // False when the walk of the list ends.
    bool probe(const parser_node_t *candidate) {
        if (candidate->level > level) {
            if (parser_trace_on<kTraced>(5))
                parser_printf("[security violation]\n");
            return true;
        }
        int match = PARSER_MATCH_NONE;
        ops[candidate->type].parse(word, candidate, context, nullptr, &match);
        // The usual answer, no match, goes straight on to the next node.
        if (match != PARSER_MATCH_NONE)
            match = valid_match(match);
        if (match == PARSER_MATCH_NONE) {
            if (parser_trace_on<kTraced>(5))
                parser_printf("[no match] ");
            trace_node<kTraced>(candidate, context);
            return true;
        }
        return answer(candidate, match);
    }

    // Probes only the nodes a declared grammar's index leaves, in list
    // order: the nodes it skips would all have answered no match.  The
    // keywords of a list of keywords alone are answered for from the index.
    // False when the list must be walked instead.
    __attribute__((always_inline)) bool search_indexed(
        const parser_node_t *list) {
        const parser_node_t *room[kIndexRoom];
        const parser_node_t *const *candidates = nullptr;
        const engine_index_key *keys = nullptr;
        int n = engine_index_candidates(list, context, word, &candidates, &keys,
                                        room, kIndexRoom);
        if (keys != nullptr) {
            answer_keys_probing(word, keys, n, context, count);
            return true;
        }
        for (int i = 0; i < n; i++)
            if (!probe(candidates[i]))
                break;
        return n >= 0;
    }

    // Without keywords (null) every node is probed.  With them the ones
    // that refuse the word are passed over in one call, which compares
    // without a probe's call and answers for the keyword it stops at.
    void walk(const parser_node_t *list, const engine_keyword_kind *keywords) {
        int known = 0;
        engine_walk_list(
            list, context,
            [&](const parser_node_t *n) {
                return known != 0 ? answer(n, known) : probe(n);
            },
            [&](const parser_node_t *n) {
                known = 0;
                return keywords == nullptr ||
                               ops[n->type].parse != keywords->parse
                           ? n
                           : keywords->first_to_probe(word, n, ops, level,
                                                      &known);
            });
    }

private:
    // What a match does (no match aside): an exact one wins at once, its
    // result then going into the block that was current when the list was
    // entered.
    bool answer(const parser_node_t *candidate, int match) {
        if (match == PARSER_MATCH_EXACT) {
            take_exact<kTraced>(candidate, context, depth, crumbs, count);
            return false;
        }
        if (match == PARSER_MATCH_PARTIAL)
            count_partial<kTraced>(candidate, context, count);
        if (match == PARSER_MATCH_SUBTREE && parser_trace_on<kTraced>(5))
            parser_printf("[subtree] ");
        trace_node<kTraced>(candidate, context);
        return match != PARSER_MATCH_SUBTREE ||
               descend(word, candidate, context, count, kTraced);
    }

    const char *word;
    parser_config_t *context;
    int *count;
    int32_t depth, crumbs;
    const parser_node_ops_t *ops;
    int32_t level;
};

// How a list of several nodes (or none) is searched: every node probed
// (narrow, or traced), passing over the keywords that refuse the word
// (wide), or looked up in a declared grammar's index first.
enum class ListKind { kNarrow, kWide, kDeclared };

// Every visible node probed, or fewer: see ListKind.  (The search writes
// *count; clang-tidy does not follow a pointer into a constructor.)
template <bool kTraced>
__attribute__((always_inline)) inline void walk_list_as(
    const char *word, const parser_node_t *list,
    // NOLINTNEXTLINE(readability-non-const-parameter)
    parser_config_t *context, int *count, ListKind kind) {
    ListSearch<kTraced> search(word, context, count);
    if (kind == ListKind::kDeclared) {
        if (search.search_indexed(list))
            return;
        if (engine_list_is_narrow(list))
            kind = ListKind::kNarrow;
    }
    search.walk(list, kind == ListKind::kNarrow
                          ? nullptr
                          : engine_keywords.load(std::memory_order_relaxed));
}

// The quiet one out of line (the traced one is inlined in its cold caller,
// built for size).
__attribute__((noinline)) void walk_list(const char *word,
                                         const parser_node_t *list,
                                         parser_config_t *context, int *count,
                                         ListKind kind) {
    walk_list_as<false>(word, list, context, count, kind);
}

// A list of several nodes (or none) on the quiet path.  A declared
// grammar's list of keywords alone, met before, is answered for from its
// index without a frame: no keyword of it descends, and the one whose
// answer needs its probe, or any other list, goes on in a call of its own.
__attribute__((noinline)) void search_list(const char *word,
                                           const parser_node_t *list,
                                           parser_config_t *context,
                                           int *count) {
    int n = engine_index_walk;
    const engine_index_key *keys =
        engine_declared_trees.load(std::memory_order_relaxed) != 0
            ? engine_index_quick_keys(list, context, word, &n)
            : nullptr;
    if (keys == nullptr)
        return walk_list(word, list, context, count,
                         n == engine_index_look_up     ? ListKind::kDeclared
                         : engine_list_is_narrow(list) ? ListKind::kNarrow
                                                       : ListKind::kWide);
    int at = answer_keys<false>(word, keys, n, context, count);
    if (at >= 0)
        answer_keys_probing(word, keys + at, n - at, context, count);
}

// A list of one node on the quiet path, the most common (a value, the end
// of the line): probed at once, with no more state than its answer needs
// (no descent was made in the list before it).
void search_one(const char *word, const parser_node_t *node,
                parser_config_t *context, int *count) {
    if (node->level > context->level)
        return;
    int match = PARSER_MATCH_NONE;
    engine_ops(context, node).parse(word, node, context, nullptr, &match);
    if (match == PARSER_MATCH_EXACT) {
        *count = 1;
        context->best_match = node;
    } else if (match == PARSER_MATCH_PARTIAL) {
        (*count)++;
        if (context->best_match == nullptr)
            context->best_match = node;
    } else if (match == PARSER_MATCH_SUBTREE) {
        descend(word, node, context, count, false);
    }
}

}  // namespace

template <bool kTraced>
void find_best_match_as(const char *word, const parser_node_t *list,
                        parser_config_t *context, int *count) {
    if (parser_trace_on<kTraced>(4))
        parser_printf("*** finding best match:  node = %p, word = '%s'\n",
                      static_cast<const void *>(list), word);
    if (kTraced)
        walk_list_as<true>(word, list, context, count, ListKind::kNarrow);
    else if (list != nullptr && list->alternative == nullptr &&
             list->type != PARSER_NODE_DYN_SUBTREE)
        search_one(word, list, context, count);
    else
        search_list(word, list, context, count);
}

void find_best_match(const char *word, const parser_node_t *list,
                     parser_config_t *context, int *count) {
    if (parser_trace(1))
        find_best_match_as<true>(word, list, context, count);
    else
        find_best_match_as<false>(word, list, context, count);
}

// The traced search runs only while someone reads its trace: built for
// size, off the way of the quiet one.
template __attribute__((cold)) void find_best_match_as<true>(
    const char *, const parser_node_t *, parser_config_t *, int *);
template void find_best_match_as<false>(const char *, const parser_node_t *,
                                        parser_config_t *, int *);

void engine_descend_quietly(const char *word, const parser_node_t *node,
                            parser_config_t *context, int *count) {
    descend(word, node, context, count, false);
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
        if (cleanup != engine_cleanup_nothing)
            cleanup(entry, context);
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
