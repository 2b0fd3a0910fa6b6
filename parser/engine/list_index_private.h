// What the keyword index and the search share: the keywords as an index
// keeps them, the look-ups, and the records of a thread's indexes, so that
// the search finds a list met before and its word's bucket inline, without
// a call.  Nothing here is used outside parser/engine.
#ifndef CLIPARSE_LIST_INDEX_PRIVATE_H
#define CLIPARSE_LIST_INDEX_PRIVATE_H

#include <stdint.h>

#include <atomic>

#include "cliparse.h"
#include "engine/engine_private.h"
#include "nodes/keyword_rule.h"

// How many grammars are declared: none, and no search looks for an index.
extern std::atomic<int> engine_declared_trees;
// Whether the list has fewer nodes than are worth a pass over its keywords
// or (unless it holds keywords alone) an index: its walk costs less.
constexpr int engine_narrow_list = 6;
inline bool engine_list_is_narrow(const parser_node_t *list) {
    for (int n = 0; n < engine_narrow_list; n++, list = list->alternative)
        if (list == nullptr)
            return true;
    return false;
}
// A keyword of the library's own row as an index keeps it for a list of
// keywords alone, so that a search answers for it without reading the node
// or its text: the text's first bytes, zero-filled, and its length (a
// longer text is probed), its privilege and whether it ignores case.
struct EngineIndexKey {
    static constexpr unsigned kInline = 15;
    const parser_node_t *node;
    char text[kInline + 1];
    int32_t level;
    uint8_t length;  // above kInline: the node is probed
    uint8_t folds;
};
// The keyword rule's answer to a non-empty word for such a keyword (a
// match kind), or 0 where the probe must answer: a longer text, or a pair
// of bytes that only the locale can tell apart.
inline int engine_index_key_answer(const char *word,
                                   const EngineIndexKey &key) {
    if (key.length > EngineIndexKey::kInline)
        return 0;
    return nodes_keyword_copy_match(word, key.text, key.folds != 0);
}

// The nodes of a list that a word may match, from the list's keyword index
// under the context's grammar (built at the first search of the list), in
// list order (the keywords the word may be a prefix of, every other node):
// returns their number, or -1 when the list must be walked instead (no
// index, an empty word, a byte above ASCII where it matters, more nodes
// than room).  For a list of keywords alone *keys points at them inside
// the index (probing one never reaches the index again); otherwise *keys
// is null and *nodes points at the nodes, in out: a search inside one of
// them may drop the index.
int engine_index_candidates(const parser_node_t *list,
                            const parser_config_t *context, const char *word,
                            const parser_node_t *const **nodes,
                            const EngineIndexKey **keys,
                            const parser_node_t **out, int room);

// One block: the record, then its arrays.  A word is looked up by its
// first character without ASCII case: a bucket of few keywords keeps, in
// list order, the nodes the word is probed against (its keywords and the
// list's other nodes), or in a list of keywords alone the keywords as the
// search answers for them; a bucket of many is a run of the sorted
// keywords.
struct EngineListIndex {
    // A bucket of more keywords than this is searched in its sorted run.
    static constexpr uint32_t kDirect = 24;
    struct Key {
        const char *text;
        uint32_t position;
    };
    struct Bucket {
        uint32_t span_at, span_count;  // few keywords: the nodes to probe
        uint32_t key_at, key_count;    // its run of keys
    };
    const parser_node_t *list;
    const parser_node_ops_t *ops;
    size_t bytes;
    uint32_t other_count;         // nodes every word is probed against
    uint8_t bucket_of[128];       // 0: no keyword begins so
    Bucket *buckets;              // [0]: the other nodes alone
    const parser_node_t **spans;  // the buckets' node lists, or null
    EngineIndexKey *answers;      // instead in a list of keywords alone
    const parser_node_t **nodes;  // the list, in its order
    Key *keys;                    // sorted by text without ASCII case
    uint32_t *others;             // positions of the other nodes, ascending
};

// A thread's indexes: the lists remembered, each in its slot or after it.
// A slot's index is null when the list is walked (one with a dyn_subtree
// node, or one that found no memory or room).
struct EngineThreadIndexes {
    static constexpr uint32_t kSlots = 2048;
    struct Slot {
        const parser_node_t *list;
        EngineListIndex *index;
    };
    uint32_t generation;
    const parser_tree_t *declared;  // last grammar found declared
    uint32_t used;
    size_t bytes;
    Slot slots[kSlots];
};
// (__thread: no dynamic initialisation, so no wrapper call to reach it.)
extern __thread EngineThreadIndexes *engine_indexes_of_thread
    __attribute__((tls_model("initial-exec")));
// Bumped when a grammar is withdrawn: every thread's indexes are stale.
extern std::atomic<uint32_t> engine_index_generation;

inline uint32_t engine_index_slot_of(const parser_node_t *list) {
    auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(list));
    return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 53) %
           EngineThreadIndexes::kSlots;
}

// What engine_index_quick_keys leaves in *count when it finds no keywords:
// the list is recorded without an index (walked), or the full look-up must
// answer.
constexpr int engine_index_walk = -1, engine_index_look_up = -2;

// The keywords a non-empty word may be a prefix of in a list of keywords
// alone whose index this thread holds under the context's operations table
// (built for a grammar declared now: its lists and texts do not change
// while any grammar holding them is searched), the list met before in its
// own slot or the next, and their number in *count; null when the full
// look-up must answer (engine_index_candidates) or the list is walked.
inline const EngineIndexKey *engine_index_quick_keys(
    const parser_node_t *list, const parser_config_t *context, const char *word,
    int *count) {
    // With generated subtrees recorded no list is indexed (a generated
    // list may take the place of a freed one).
    *count = engine_index_walk;
    if (!engine_dyn_subtree_nothing_recorded(context))
        return nullptr;
    *count = engine_index_look_up;
    const EngineThreadIndexes *indexes = engine_indexes_of_thread;
    if (indexes == nullptr ||
        indexes->generation !=
            engine_index_generation.load(std::memory_order_acquire))
        return nullptr;
    // Its own slot or, moved by a collision, the next.
    uint32_t at = engine_index_slot_of(list);
    if (indexes->slots[at].list != list)
        at = (at + 1) % EngineThreadIndexes::kSlots;
    const EngineThreadIndexes::Slot &slot = indexes->slots[at];
    const EngineListIndex *index = slot.index;
    auto c = static_cast<unsigned char>(word[0]);
    if (slot.list == list && index == nullptr) {
        *count = engine_index_walk;
        return nullptr;
    }
    if (slot.list != list || index == nullptr || index->answers == nullptr ||
        index->ops != context->tree->ops ||
        static_cast<unsigned char>(c - 1) >= 0x7f)
        return nullptr;  // the empty word, or a byte the locale may fold
    if (c >= 'A' && c <= 'Z')
        c |= 0x20;
    const EngineListIndex::Bucket &b = index->buckets[index->bucket_of[c]];
    if (b.key_count > EngineListIndex::kDirect)
        return nullptr;
    *count = static_cast<int>(b.span_count);
    return index->answers + b.span_at;
}

#endif  // CLIPARSE_LIST_INDEX_PRIVATE_H
