// The best-match search: probing a list through the operations table (or
// its keyword index), exact and partial matches, and the descents into
// subtrees that descent.cpp makes and undoes.
// May call: node operations through the operations table, the descents,
// the keyword index and the output services.

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "engine/search_private.h"

namespace {

// The most nodes an index may leave for one word (more: the list is walked).
constexpr int kIndexRoom = 64;

// A match kind outside 1 to 4 selects nothing.
int valid_match(int match) {
    return match >= PARSER_MATCH_EXACT && match <= PARSER_MATCH_SUBTREE
               ? match
               : PARSER_MATCH_NONE;
}

template <bool kTraced>
void trace_node(const parser_node_t *node, parser_config_t *context) {
    if (base_trace_on<kTraced>(5)) {
        parser_printf("%p ", static_cast<const void *>(node));
        engine_ops(context, node).display_debug(node);
    }
}

// An exact match wins at once: it undoes the descents kept earlier in the
// list (only a kept descent leaves a state or a breadcrumb behind).
template <bool kTraced>
void take_exact(const parser_node_t *candidate, parser_config_t *context,
                int32_t depth, int32_t crumbs, int *count) {
    if (base_trace_on<kTraced>(5)) {
        parser_printf("[matched] ");
        parser_printf("%p ", static_cast<const void *>(candidate));
    }
    if (context->stack_depth > depth)
        engine_drop_descents_to(context, depth, crumbs);
    engine_take_answer(candidate, PARSER_MATCH_EXACT, context, count);
}

template <bool kTraced>
void count_partial(const parser_node_t *candidate, parser_config_t *context,
                   int *count) {
    if (base_trace_on<kTraced>(5))
        parser_printf("[possible match] ");
    engine_take_answer(candidate, PARSER_MATCH_PARTIAL, context, count);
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
int answer_keys(const char *word, const EngineIndexKey *keys, int n,
                parser_config_t *context, int *count) {
    const int32_t level = context->level;
    for (int i = 0; i < n; i++) {
        const EngineIndexKey &key = keys[i];
        if (key.level > level)
            continue;
        int match = engine_index_key_answer(word, key);
        if (match == 0) {
            if (!kProbes)
                return i;
            match = probe_key(word, key.node, context);
        }
        if (engine_take_answer(key.node, match, context, count))
            return -1;
    }
    return -1;
}

// The keywords from one whose probe must answer on.
__attribute__((noinline)) void answer_keys_probing(const char *word,
                                                   const EngineIndexKey *keys,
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
            if (base_trace_on<kTraced>(5))
                parser_printf("[security violation]\n");
            return true;
        }
        int match = PARSER_MATCH_NONE;
        ops[candidate->type].parse(word, candidate, context, nullptr, &match);
        // The usual answer, no match, goes straight on to the next node.
        if (match != PARSER_MATCH_NONE)
            match = valid_match(match);
        if (match == PARSER_MATCH_NONE) {
            if (base_trace_on<kTraced>(5))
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
        const EngineIndexKey *keys = nullptr;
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
    void walk(const parser_node_t *list, const EngineKeywordKind *keywords) {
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
        if (match == PARSER_MATCH_SUBTREE && base_trace_on<kTraced>(5))
            parser_printf("[subtree] ");
        trace_node<kTraced>(candidate, context);
        return match != PARSER_MATCH_SUBTREE ||
               engine_descend(word, candidate, context, count, kTraced);
    }

    const char *word;
    parser_config_t *context;
    int *count;
    int32_t depth, crumbs;
    const parser_node_ops_t *ops;
    int32_t level;
};

// Every visible node probed (walked), or fewer: see EngineStrategy.
// (The search writes *count; clang-tidy does not follow a pointer into a
// constructor.)
template <bool kTraced>
__attribute__((always_inline)) inline void walk_list_as(
    const char *word, const parser_node_t *list,
    // NOLINTNEXTLINE(readability-non-const-parameter)
    parser_config_t *context, int *count, EngineStrategy strategy) {
    ListSearch<kTraced> search(word, context, count);
    if (strategy == EngineStrategy::indexed) {
        if (search.search_indexed(list))
            return;
        strategy = engine_several_strategy(list, nullptr, engine_index_walk);
    }
    search.walk(list, strategy == EngineStrategy::walked
                          ? nullptr
                          : nodes_node_types.keyword);
}

// The quiet one out of line (the traced one is inlined in its cold caller,
// built for size).
__attribute__((noinline)) void walk_list(const char *word,
                                         const parser_node_t *list,
                                         parser_config_t *context, int *count,
                                         EngineStrategy strategy) {
    walk_list_as<false>(word, list, context, count, strategy);
}

}  // namespace

// A declared grammar's list of keywords alone, met before, is answered for
// from its index without a frame: no keyword of it descends, and the one
// whose answer needs its probe, or any other list, goes on in a call of
// its own.
__attribute__((noinline)) void engine_search_several(const char *word,
                                                     const parser_node_t *list,
                                                     parser_config_t *context,
                                                     int *count) {
    int n = engine_index_walk;
    const EngineIndexKey *keys =
        engine_declared_trees.load(std::memory_order_relaxed) != 0
            ? engine_index_quick_keys(list, context, word, &n)
            : nullptr;
    EngineStrategy strategy = engine_several_strategy(list, keys, n);
    if (strategy != EngineStrategy::declared_keys)
        return walk_list(word, list, context, count, strategy);
    int at = answer_keys<false>(word, keys, n, context, count);
    if (at >= 0)
        answer_keys_probing(word, keys + at, n - at, context, count);
}

// A subtree's list, or the traced driver's.
template <bool kTraced>
void find_best_match_as(const char *word, const parser_node_t *list,
                        parser_config_t *context, int *count) {
    if (base_trace_on<kTraced>(4))
        parser_printf("*** finding best match:  node = %p, word = '%s'\n",
                      static_cast<const void *>(list), word);
    if constexpr (kTraced) {
        walk_list_as<true>(word, list, context, count, EngineStrategy::walked);
    } else if (engine_first_strategy<false>(list, false) ==
               EngineStrategy::one) {
        engine_search_one(word, list, context, count, nullptr);
    } else {
        engine_search_several(word, list, context, count);
    }
}

void find_best_match(const char *word, const parser_node_t *list,
                     parser_config_t *context, int *count) {
    if (base_trace(1))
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
