// Random small grammars for the checker's differential test: up to 20
// nodes of every kind the checker tells apart, linked through next and
// alternative in any shape (cycles, joins, lists entered mid-way), with
// four subtree records, keyword texts that clash with and without case,
// overlapping and inverted ranges, levels and loop checks; and a digest of
// every finding the checker reports on one (severity, node, text, order,
// the errors it returns).
#ifndef CLIPARSE_TESTS_CHECK_RANDOM_H
#define CLIPARSE_TESTS_CHECK_RANDOM_H

#include <string.h>

#include "grammar_parts.h"

namespace check_random {

enum : uint32_t {
    kClient = 14,   // a client type: followed through next and alternative
    kNoParse = 15,  // a row without a parse operation
    kRows = 16,     // 16 and 17 have no row
    kMaxNodes = 20,
    kRecords = 4,
};

inline int client_parse(const char *, const parser_node_t *, parser_config_t *,
                        parser_results_t *, int *match) {
    *match = PARSER_MATCH_NONE;
    return 0;
}

inline int generate(const parser_node_t *, parser_config_t *,
                    parser_node_t **) {
    return 1;
}

// A node's type is its index here, so the library rows must fill 0 to 13 for the last two to land
// on kClient and kNoParse.
inline const parser_node_ops_t kOps[kRows] = {
    GRAMMAR_PARTS_LIBRARY_ROWS,
    {client_parse, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

inline const parser_dynamic_ops_t kCallbacks = {client_parse, nullptr, nullptr,
                                                nullptr};

// The code relies on each record starting with its parser_node_t: a node's address and its type
// are then reached through `node`, whichever member holds the rest.
union Record {
    parser_node_t node;
    parser_keyword_node_t keyword;
    parser_unsigned_number_node_t unsigned_number;
    parser_signed_number_node_t signed_number;
    parser_address_node_t address;
    parser_subtree_node_t subtree;
    parser_dynamic_node_t dynamic;
    parser_dyn_subtree_node_t generated;
    parser_boolean_node_t boolean;
};

// The seed alone decides the grammar. Nodes, subtree records and the tree point into the object's
// own arrays, so a copy would point into the original; copying is therefore disabled.
class Grammar {
public:
    // The generator would yield nothing but zeros from a zero state; the added 1 gives seed 0 the
    // state 1. The multiplier is odd, so different seeds give different states.
    explicit Grammar(uint64_t seed) : state_(seed * 2654435761u + 1) {
        // Fields that make() does not set for a kind stay zero, and so do the links until the
        // second loop.
        memset(records_, 0, sizeof records_);
        count_ = 1 + static_cast<int>(pick(kMaxNodes));
        for (int i = 0; i < count_; i++)
            make(records_[i]);
        for (int i = 0; i < count_; i++) {
            parser_node_t &n = records_[i].node;
            n.next = any();
            // later() only leads forward, so a cycle through alternatives alone needs one of the
            // any() links, drawn one time in four.
            n.alternative = pick(4) == 0 ? any() : later(i);
            static const int32_t kLevels[] = {0, 0, 0, 0, 1, 15, -1};
            n.level = kLevels[pick(7)];
        }
        // Lists that start with a subtree node, half of them: subtrees
        // entered from subtrees, in cycles too.
        for (parser_subtree_t &r : subtrees_) {
            const parser_node_t *root = any();
            // Runs either no draws or count_ draws, and the last subtree node drawn wins. If none
            // turns up, the root stays what any() gave, which may be null.
            for (int k = pick(2) * count_; k > 0; k--) {
                const parser_node_t *n = &records_[pick(count_)].node;
                if (n->type == grammar_parts::kSubtree)
                    root = n;
            }
            // Four records share the values 0 to 2, so at least two of them have the same number.
            r = {root, static_cast<int32_t>(pick(3))};
        }
        // Three times in four the tree starts at record 0, from which the forward links reach
        // furthest; otherwise it may start in the middle of a list.
        tree_ = {&records_[pick(4) != 0 ? 0 : pick(count_)].node, kOps};
    }
    Grammar(const Grammar &) = delete;
    Grammar &operator=(const Grammar &) = delete;

    const parser_tree_t *tree() const { return &tree_; }
    // The node's number in the grammar (-1: none, -2: not one of its own).
    int index_of(const parser_node_t *node) const {
        // Findings are hashed by this number and not by address, since addresses can differ from
        // run to run.
        if (node == nullptr)
            return -1;
        for (int i = 0; i < count_; i++)
            if (node == &records_[i].node)
                return i;
        return -2;
    }

private:
    // An xorshift64* step, reduced to 0 .. n - 1; n must not be 0. Every call advances the state,
    // so adding, removing or reordering a pick changes the grammars that the seeds stand for, and
    // with them the digests.
    uint32_t pick(uint32_t n) {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<uint32_t>((state_ * 2685821657736338717ull) >> 33) %
               n;
    }
    // A node of the grammar, or none about one time in four.
    const parser_node_t *any() {
        // With 20 nodes the draw is from 0 to 26 and the 7 values from 20 up mean none. With a
        // single node it is 0 or 1, so none comes up half the time.
        uint32_t k = pick(static_cast<uint32_t>(count_) * 4 / 3 + 1);
        return k < static_cast<uint32_t>(count_) ? &records_[k].node : nullptr;
    }
    // Mostly a later node (long lists), sometimes none.
    const parser_node_t *later(int i) {
        int left = count_ - i - 1;
        // The last node returns here without drawing. Otherwise the link goes one to three places
        // ahead: with 20 nodes, node 5 leads to 6, 7 or 8, or to none one time in five.
        if (left <= 0 || pick(5) == 0)
            return nullptr;
        return &records_[i + 1 + static_cast<int>(pick(left > 3 ? 3 : left))]
                    .node;
    }
    void make(Record &r) {
        // Repeated entries are weights: keywords, subtrees and ends of line have four of the 26
        // each. Type 17 lies beyond the operations table.
        static const uint32_t kTypes[] = {grammar_parts::kKeyword,
                                          grammar_parts::kKeyword,
                                          grammar_parts::kKeyword,
                                          grammar_parts::kKeyword,
                                          grammar_parts::kSubtree,
                                          grammar_parts::kSubtree,
                                          grammar_parts::kSubtree,
                                          grammar_parts::kSubtree,
                                          grammar_parts::kUnsigned,
                                          grammar_parts::kString,
                                          grammar_parts::kEndOfLine,
                                          grammar_parts::kEndOfLine,
                                          grammar_parts::kString,
                                          grammar_parts::kUnsigned,
                                          grammar_parts::kUnsigned,
                                          grammar_parts::kSigned,
                                          grammar_parts::kAddress,
                                          grammar_parts::kDynamic,
                                          grammar_parts::kDynSubtree,
                                          grammar_parts::kBoolean,
                                          grammar_parts::kIpAddress,
                                          kClient,
                                          kNoParse,
                                          17,
                                          grammar_parts::kEndOfLine,
                                          grammar_parts::kEndOfLine};
        // Holds an exact duplicate ("a"), one word in three spellings, words that begin other
        // words, and a keyword without text.
        static const char *const kTexts[] = {"a",  "ab",   "show", "SHOW",
                                             "sh", "Show", "a",    nullptr};
        static const uint64_t kBounds[] = {0, 1, 5, 10, 100};
        uint32_t type = kTypes[pick(sizeof kTypes / sizeof kTypes[0])];
        uint64_t low = kBounds[pick(5)];
        uint64_t high = kBounds[pick(5)];
        // From 100 and 5, three draws in four make the range 5 to 100; the rest leave it inverted.
        // The extra pick is taken only when the bounds are out of order.
        if (low > high && pick(4) != 0) {  // mostly a range that holds values
            uint64_t t = low;
            low = high;
            high = t;
        }
        switch (type) {
        case grammar_parts::kKeyword:
            r.keyword.keyword = kTexts[pick(8)];
            r.keyword.ignore_case = pick(3) == 0;
            break;
        case grammar_parts::kSubtree:
            // The record's root is not chosen yet, but its address is already fixed; the
            // constructor fills it in after all nodes are linked. One subtree node in twelve gets
            // no record.
            r.subtree.subtree =
                pick(12) != 0 ? &subtrees_[pick(kRecords)] : nullptr;
            r.subtree.loop_check = static_cast<int32_t>(pick(2));
            break;
        case grammar_parts::kUnsigned:
            r.unsigned_number.min = low;
            r.unsigned_number.max = high;
            break;
        case grammar_parts::kSigned:
            // Shifted down by 5 so that ranges can reach below zero: the bounds become -5, -4, 0,
            // 5 and 95.
            r.signed_number.min = static_cast<int64_t>(low) - 5;
            r.signed_number.max = static_cast<int64_t>(high) - 5;
            break;
        case grammar_parts::kAddress:
            r.address.min = low;
            r.address.max = high;
            break;
        case grammar_parts::kDynamic:
            r.dynamic.callbacks = pick(3) != 0 ? &kCallbacks : nullptr;
            break;
        case grammar_parts::kDynSubtree:
            r.generated.generate = pick(2) != 0 ? generate : nullptr;
            break;
        // The other kinds take no settings of their own and keep the zeros from the constructor.
        default:
            break;
        }
        r.node.type = type;
        r.node.help = "";
    }

    uint64_t state_;
    int count_ = 0;
    Record records_[kMaxNodes];
    parser_subtree_t subtrees_[kRecords] = {};
    parser_tree_t tree_ = {};
};

// FNV-1a over bytes.
inline void mix(uint64_t *h, const void *data, size_t size) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; i++)
        *h = (*h ^ p[i]) * 1099511628211ull;
}

inline void mix(uint64_t *h, int32_t value) {
    // Split by shifts, low byte first, so the hash does not depend on the machine's byte order:
    // 258 is mixed as 2, 1, 0, 0.
    unsigned char bytes[4];
    for (int i = 0; i < 4; i++)
        bytes[i] =
            static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
    mix(h, bytes, sizeof bytes);
}

struct Digest {
    const Grammar *grammar;
    uint64_t hash;
};

inline void digest_finding(int severity, const parser_node_t *node,
                           const char *message, void *arg) {
    Digest *d = static_cast<Digest *>(arg);
    mix(&d->hash, severity);
    mix(&d->hash, d->grammar->index_of(node));
    // The terminating zero is included, so the end of a message is part of the hash and text
    // cannot run on into the next finding.
    mix(&d->hash, message, strlen(message) + 1);
}

// Mixes the findings on grammars first .. first + count - 1 into hash.
inline uint64_t digest(uint64_t first, int count, uint64_t hash) {
    for (int k = 0; k < count; k++) {
        Grammar g(first + static_cast<uint64_t>(k));
        Digest d = {&g, hash};
        // The check runs while the arguments are evaluated, so its findings are in d.hash before
        // the returned error count is mixed in. mix takes the hash by pointer and therefore sees
        // them.
        mix(&d.hash, parser_check_tree(g.tree(), kRows, digest_finding, &d));
        hash = d.hash;
    }
    return hash;
}

}  // namespace check_random

#endif  // CLIPARSE_TESTS_CHECK_RANDOM_H
