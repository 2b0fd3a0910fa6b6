// The keyword index of the lists of grammars their clients declared
// unchanging: per thread, for each list searched, its keywords sorted by
// their texts without ASCII case, so that a word is probed only against
// the keywords it may be a prefix of and the other nodes of the list.
// Built lazily, bounded in memory, dropped when a grammar is withdrawn.
// May call: the C library and the thread keys.

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "cliparse.h"
#include "engine/list_index_private.h"
#include "nodes/keyword_rule.h"

std::atomic<int> engine_declared_trees{0};
std::atomic<uint32_t> engine_index_generation{0};
__thread EngineThreadIndexes *engine_indexes_of_thread
    __attribute__((tls_model("initial-exec")));

namespace {

using Key = EngineListIndex::Key;
using Bucket = EngineListIndex::Bucket;
constexpr uint32_t kSlots = EngineThreadIndexes::kSlots;
constexpr uint32_t kDirect = EngineListIndex::kDirect;
using Slot = EngineThreadIndexes::Slot;
using ThreadIndexes = EngineThreadIndexes;

// Per thread: the bytes the indexes may take.
constexpr size_t kBudget = 2u << 20;
constexpr int kTrees = 8;
// The most keywords a word may be a prefix of (more: the list is walked).
constexpr int kMostHits = 48;

std::atomic<const parser_tree_t *> indexed_trees[kTrees];

pthread_once_t key_once = PTHREAD_ONCE_INIT;
pthread_key_t exit_key;

__attribute__((cold)) void drop_indexes(EngineThreadIndexes *indexes) {
    indexes->declared = nullptr;
    // Only up to the last slot in use: a client that switches grammars
    // often withdraws with few lists met, or none.
    for (uint32_t at = 0; indexes->used > 0 && at < kSlots; at++) {
        Slot &slot = indexes->slots[at];
        if (slot.list == nullptr)
            continue;
        free(slot.index);
        slot = Slot{nullptr, nullptr};
        indexes->used--;
    }
    indexes->bytes = 0;
}

// At the exit of a thread that built indexes.
__attribute__((cold)) void free_thread_indexes(void *indexes) {
    drop_indexes(static_cast<ThreadIndexes *>(indexes));
    free(indexes);
}

__attribute__((cold)) void make_exit_key() {
    if (pthread_key_create(&exit_key, free_thread_indexes) != 0)
        exit_key = static_cast<pthread_key_t>(-1);
}

__attribute__((cold)) ThreadIndexes *current_indexes() {
    ThreadIndexes *indexes = engine_indexes_of_thread;
    uint32_t generation =
        engine_index_generation.load(std::memory_order_acquire);
    if (indexes != nullptr) {
        if (indexes->generation != generation) {
            drop_indexes(indexes);
            indexes->generation = generation;
            indexes->declared = nullptr;
        }
        return indexes;
    }
    pthread_once(&key_once, make_exit_key);
    if (exit_key == static_cast<pthread_key_t>(-1))
        return nullptr;
    indexes = static_cast<ThreadIndexes *>(calloc(1, sizeof(ThreadIndexes)));
    if (indexes == nullptr)
        return nullptr;
    if (pthread_setspecific(exit_key, indexes) != 0) {
        free(indexes);
        return nullptr;
    }
    indexes->generation = generation;
    engine_indexes_of_thread = indexes;
    return indexes;
}

// The keywords' order: their texts without ASCII case (keyword_rule.h).
inline unsigned char fold(unsigned char c) {
    return nodes_keyword_ascii_fold(c);
}

// Orders a keyword's text against the word without ASCII case, looking at
// no more characters than the word has: 0 when the word is a prefix.
inline int compare_to_word(const char *text, const char *word) {
    for (; *word != '\0'; word++, text++) {
        if (*text == *word)
            continue;  // most bytes a search reads are the same
        unsigned char t = fold(static_cast<unsigned char>(*text));
        unsigned char w = fold(static_cast<unsigned char>(*word));
        if (t != w)
            return t < w ? -1 : 1;
    }
    return 0;
}

// qsort's order of two keys: their texts without ASCII case.
__attribute__((cold)) int compare_keys(const void *a, const void *b) {
    const char *x = static_cast<const Key *>(a)->text;
    const char *y = static_cast<const Key *>(b)->text;
    for (;; x++, y++) {
        unsigned char p = fold(static_cast<unsigned char>(*x));
        unsigned char q = fold(static_cast<unsigned char>(*y));
        if (p != q || p == '\0')
            return p < q ? -1 : p > q ? 1 : 0;
    }
}

// Positions into ascending order; there are a few dozen at most.
void sort_positions(uint32_t *positions, uint32_t count) {
    for (uint32_t i = 1; i < count; i++) {
        uint32_t p = positions[i], at = i;
        for (; at > 0 && positions[at - 1] > p; at--)
            positions[at] = positions[at - 1];
        positions[at] = p;
    }
}

// A keyword out of the ASCII order (keyword_rule.h) is probed against
// every word.
__attribute__((noinline, cold)) bool sortable_keyword(
    const parser_node_t *node) {
    return nodes_keyword_in_ascii_order(nodes_keyword_of(node));
}

// Merges two ascending position lists into nodes, in list order.  Out of
// line: three callers, and a small library.
__attribute__((noinline)) uint32_t merge_positions(const EngineListIndex *index,
                                                   const uint32_t *a,
                                                   uint32_t a_count,
                                                   const parser_node_t **out) {
    const uint32_t *b = index->others, *b_end = b + index->other_count;
    const uint32_t *a_end = a + a_count;
    uint32_t n = 0;
    while (a != a_end || b != b_end) {
        bool a_first = b == b_end || (a != a_end && *a < *b);
        out[n++] = index->nodes[a_first ? *a++ : *b++];
    }
    return n;
}

uint8_t first_folded(const char *text) {
    return fold(static_cast<unsigned char>(text[0]));
}

// The sizes of an index: keys by first character and the bytes in all.
struct Shape {
    uint32_t nodes = 0, keys = 0, others = 0, buckets = 0, spans = 0;
    uint32_t per_char[128] = {};
    size_t bytes = 0;
};

// False when the list is better walked: a dyn_subtree node in it (a walk
// replaces it), or too few nodes to be worth a look-up.
bool measure(const parser_node_t *list, const parser_node_ops_t *ops,
             const EngineKeywordKind *kind, Shape *shape) {
    uint32_t few_buckets = 0, few_keys = 0;
    for (const parser_node_t *n = list; n != nullptr; n = n->alternative) {
        if (n->type == PARSER_NODE_DYN_SUBTREE || ++shape->nodes > (1u << 24))
            return false;
        if (ops[n->type].parse == kind->parse && sortable_keyword(n)) {
            shape->keys++;
            uint8_t c = first_folded(nodes_keyword_of(n)->keyword);
            // A keyword beginning above ASCII takes only words that do,
            // which are never looked up; an empty one takes no word.
            if (c != 0 && c < 128) {
                uint32_t count = ++shape->per_char[c];
                shape->buckets += count == 1;
                // Buckets of few keywords and theirs (kept with the
                // other nodes, below).
                few_buckets += count == 1;
                if (count <= kDirect) {
                    few_keys++;
                } else if (count == kDirect + 1) {
                    few_buckets--;
                    few_keys -= kDirect;
                }
            }
        } else {
            shape->others++;
        }
    }
    shape->spans = shape->others + few_keys + few_buckets * shape->others;
    size_t span_size =
        shape->others == 0 ? sizeof(EngineIndexKey) : sizeof(parser_node_t *);
    shape->bytes =
        sizeof(EngineListIndex) + (shape->buckets + 1) * sizeof(Bucket) +
        shape->spans * span_size + shape->nodes * sizeof(parser_node_t *) +
        shape->keys * sizeof(Key) + shape->others * sizeof(uint32_t);
    // A narrow list is worth one when the search answers for all its nodes.
    return shape->nodes >= engine_narrow_list ||
           (shape->nodes >= 2 && shape->others == 0);
}

void lay_out(EngineListIndex *index, const Shape &shape) {
    index->buckets = reinterpret_cast<Bucket *>(index + 1);
    void *spans = index->buckets + shape.buckets + 1;
    if (shape.others == 0) {
        index->answers = static_cast<EngineIndexKey *>(spans);
        index->nodes = reinterpret_cast<const parser_node_t **>(index->answers +
                                                                shape.spans);
    } else {
        index->spans = static_cast<const parser_node_t **>(spans);
        index->nodes = index->spans + shape.spans;
    }
    index->keys = reinterpret_cast<Key *>(index->nodes + shape.nodes);
    index->others = reinterpret_cast<uint32_t *>(index->keys + shape.keys);
}

// The keywords at the positions as a search answers for them.
void fill_answers(const EngineListIndex *index, const uint32_t *positions,
                  uint32_t count, EngineIndexKey *out) {
    for (uint32_t i = 0; i < count; i++) {
        const parser_node_t *node = index->nodes[positions[i]];
        const char *text = nodes_keyword_of(node)->keyword;
        size_t length = strlen(text);
        EngineIndexKey &key = out[i];
        key.node = node;
        key.level = node->level;
        key.folds = nodes_keyword_of(node)->ignore_case != 0;
        key.length = static_cast<uint8_t>(
            length > EngineIndexKey::kInline ? 255 : length);
        if (length <= EngineIndexKey::kInline)
            memcpy(key.text, text, length);  // zero-filled after it
    }
}

// The buckets from the sorted keys, whose runs follow the first characters.
void fill_buckets(EngineListIndex *index, uint32_t key_count) {
    Bucket *others_only = &index->buckets[0];
    *others_only = Bucket{0, index->other_count, 0, 0};
    if (index->spans != nullptr)
        merge_positions(index, nullptr, 0, index->spans);
    uint32_t span_at = others_only->span_count, bucket = 0;
    uint32_t positions[kDirect] = {};
    for (uint32_t k = 0; k < key_count;) {
        uint8_t c = first_folded(index->keys[k].text);
        uint32_t end = k;
        while (end < key_count && first_folded(index->keys[end].text) == c)
            end++;
        if (c != 0 && c < 128) {
            Bucket &b = index->buckets[++bucket];
            index->bucket_of[c] = static_cast<uint8_t>(bucket);
            b = Bucket{span_at, 0, k, end - k};
            if (end - k <= kDirect) {
                for (uint32_t i = k; i < end; i++)
                    positions[i - k] = index->keys[i].position;
                sort_positions(positions, end - k);
                if (index->answers != nullptr) {
                    b.span_count = end - k;
                    fill_answers(index, positions, end - k,
                                 index->answers + span_at);
                } else {
                    b.span_count = merge_positions(index, positions, end - k,
                                                   index->spans + span_at);
                }
                span_at += b.span_count;
            }
        }
        k = end;
    }
}

// The index of a list, or null when the list is better walked, memory is
// short or it would not fit in `room` bytes.  Once a list and thread:
// built for size.
__attribute__((cold)) EngineListIndex *build_index(const parser_node_t *list,
                                                   const parser_node_ops_t *ops,
                                                   size_t room) {
    const EngineKeywordKind *kind = nodes_node_types.keyword;
    Shape shape;
    if (!measure(list, ops, kind, &shape) || shape.buckets > 255 ||
        shape.bytes > room)
        return nullptr;
    auto *index = static_cast<EngineListIndex *>(calloc(1, shape.bytes));
    if (index == nullptr)
        return nullptr;
    index->list = list;
    index->ops = ops;
    index->bytes = shape.bytes;
    lay_out(index, shape);
    uint32_t position = 0, keys = 0;
    for (const parser_node_t *n = list; n != nullptr; n = n->alternative) {
        index->nodes[position] = n;
        if (ops[n->type].parse == kind->parse && sortable_keyword(n))
            index->keys[keys++] = Key{nodes_keyword_of(n)->keyword, position};
        else
            index->others[index->other_count++] = position;
        position++;
    }
    if (keys > 8) {
        qsort(index->keys, keys, sizeof(Key), compare_keys);
    } else {  // a narrow list's few keys: no call a comparison
        for (uint32_t i = 1; i < keys; i++) {
            Key key = index->keys[i];
            uint32_t at = i;
            for (; at > 0 && compare_keys(&index->keys[at - 1], &key) > 0; at--)
                index->keys[at] = index->keys[at - 1];
            index->keys[at] = key;
        }
    }
    fill_buckets(index, keys);
    return index;
}

bool indexed_tree(const parser_tree_t *tree) {
    return std::any_of(std::begin(indexed_trees), std::end(indexed_trees),
                       [tree](const std::atomic<const parser_tree_t *> &slot) {
                           return slot.load(std::memory_order_relaxed) == tree;
                       });
}

}  // namespace

__attribute__((cold)) int engine_index_tree(const parser_tree_t *tree, int on) {
    if (tree == nullptr)
        return -1;
    if (on != 0) {
        if (indexed_tree(tree))
            return 0;
        for (auto &slot : indexed_trees) {
            const parser_tree_t *empty = nullptr;
            if (slot.compare_exchange_strong(empty, tree)) {
                engine_declared_trees.fetch_add(1);
                return 0;
            }
        }
        return -1;
    }
    for (auto &slot : indexed_trees) {
        const parser_tree_t *held = tree;
        if (slot.compare_exchange_strong(held, nullptr))
            engine_declared_trees.fetch_sub(1);
    }
    engine_index_generation.fetch_add(1, std::memory_order_release);
    if (engine_indexes_of_thread != nullptr)
        drop_indexes(engine_indexes_of_thread);
    return 0;
}

namespace {

// The look-up that the usual one (the list met before, on a declared
// grammar) does not need: checks, a new index, a collision.  Seldom:
// built for size.
__attribute__((noinline, cold)) const EngineListIndex *find_or_build(
    const parser_node_t *list, const parser_config_t *context) {
    ThreadIndexes *indexes = current_indexes();
    if (indexes == nullptr)
        return nullptr;
    if (indexes->declared != context->tree) {
        if (!indexed_tree(context->tree))
            return nullptr;
        indexes->declared = context->tree;
    }
    const parser_node_ops_t *ops = context->tree->ops;
    uint32_t at = engine_index_slot_of(list);
    for (uint32_t probes = 0; probes < kSlots; probes++) {
        Slot &slot = indexes->slots[at];
        if (slot.list == list) {
            EngineListIndex *index = slot.index;
            return index != nullptr && index->ops == ops ? index : nullptr;
        }
        if (slot.list == nullptr) {
            if (indexes->used >= kSlots / 2)
                return nullptr;  // full: the lists beyond are walked
            slot.list = list;
            slot.index = build_index(list, ops, kBudget - indexes->bytes);
            indexes->used++;
            if (slot.index != nullptr)
                indexes->bytes += slot.index->bytes;
            return slot.index;
        }
        at = (at + 1) % kSlots;
    }
    return nullptr;
}

// A list's keyword index under the context's grammar, or null: the list is
// walked.
const EngineListIndex *index_of(const parser_node_t *list,
                                const parser_config_t *context) {
    if (engine_declared_trees.load(std::memory_order_relaxed) == 0 ||
        context->tree == nullptr ||
        !engine_dyn_subtree_nothing_recorded(context))
        return nullptr;
    ThreadIndexes *indexes = engine_indexes_of_thread;
    if (indexes != nullptr &&
        indexes->generation ==
            engine_index_generation.load(std::memory_order_acquire)) {
        // A client that switches grammars (one per mode) meets another
        // declared one often: the check of the declared table costs less
        // than the full look-up.
        if (indexes->declared != context->tree) {
            if (!indexed_tree(context->tree))
                return nullptr;
            indexes->declared = context->tree;
        }
        const Slot &slot = indexes->slots[engine_index_slot_of(list)];
        if (slot.list == list)
            return slot.index != nullptr &&
                           slot.index->ops == context->tree->ops
                       ? slot.index
                       : nullptr;
    }
    return find_or_build(list, context);
}

// The candidates of a bucket of many keywords: the run of keys the word is
// a prefix of, in list order, with the list's other nodes.  Out of line:
// the usual bucket holds few keywords, and its look-up then needs no frame.
__attribute__((noinline, cold)) int candidates_in_run(
    const EngineListIndex *index, const Bucket &b, const char *word,
    const parser_node_t **out, int room) {
    for (const char *w = word; *w != '\0'; w++)
        if (static_cast<unsigned char>(*w) >= 0x80)
            return -1;  // the locale may fold it to an ASCII letter
    // The first key of the run the word is not above: the keywords it is a
    // prefix of follow it.
    const Key *keys = index->keys;
    uint32_t low = b.key_at, high = b.key_at + b.key_count;
    const uint32_t end = high;
    while (low < high) {
        uint32_t mid = (low + high) / 2;
        if (compare_to_word(keys[mid].text, word) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    uint32_t hits[kMostHits] = {};
    uint32_t taken = 0;
    for (; low < end && compare_to_word(keys[low].text, word) == 0; low++) {
        if (taken == kMostHits)
            return -1;
        hits[taken++] = keys[low].position;
    }
    if (taken + index->other_count > static_cast<uint32_t>(room))
        return -1;
    sort_positions(hits, taken);
    return static_cast<int>(merge_positions(index, hits, taken, out));
}

// The candidates of the word in the index (engine_index_candidates).
int candidates_in(const EngineListIndex *index, const char *word,
                  const EngineIndexKey **keys, const parser_node_t **out,
                  int room) {
    auto c = static_cast<unsigned char>(word[0]);
    if (c == '\0' || c >= 0x80)
        return -1;  // every keyword takes the empty word; the locale folds
                    // bytes above ASCII
    const Bucket &b = index->buckets[index->bucket_of[fold(c)]];
    if (b.key_count > kDirect)
        return candidates_in_run(index, b, word, out, room);
    if (index->answers != nullptr) {
        *keys = index->answers + b.span_at;
        return static_cast<int>(b.span_count);
    }
    // Copied out when the list has other nodes: a search inside one (a
    // descent) may meet a withdrawn grammar and drop this thread's indexes.
    if (b.span_count > static_cast<uint32_t>(room))
        return -1;
    memcpy(out, index->spans + b.span_at,
           b.span_count * sizeof(const parser_node_t *));
    return static_cast<int>(b.span_count);
}

}  // namespace

int engine_index_candidates(const parser_node_t *list,
                            const parser_config_t *context, const char *word,
                            const parser_node_t *const **nodes,
                            const EngineIndexKey **keys,
                            const parser_node_t **out, int room) {
    *nodes = out;
    *keys = nullptr;
    const EngineListIndex *index = index_of(list, context);
    return index != nullptr ? candidates_in(index, word, keys, out, room) : -1;
}
