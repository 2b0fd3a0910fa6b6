// Grammars of one shape and any size, for the checker's tests at scale and
// its benchmark (bench/check_bench.cpp): subtrees nested in each other,
// values as the alternatives of one list, keywords in one list, and a chain
// of keywords through next.  Each may end in one fault, found once.
#ifndef CLIPARSE_TESTS_CHECK_SHAPES_H
#define CLIPARSE_TESTS_CHECK_SHAPES_H

#include <stdio.h>

#include <vector>

#include "grammar_parts.h"

namespace check_shapes {

enum class Shape {
    kNested,        // nest S1 ... Sn deep: subtree Sk's list is S(k+1)
    kAlternatives,  // set <n numbers of three kinds, disjoint ranges>
    kKeywords,      // k0 | k1 | ... : one list of n commands
    kChain,         // k0 k1 ... k(n-1): one command of n words
    kShared,        // c0 $list | c1 $list | ...: n/2 commands, each a
                    // subtree node of one list of n/2 keywords
};

inline const char *name_of(Shape shape) {
    static const char *const kNames[] = {"nested subtrees", "alternatives",
                                         "keywords in one list", "next chain",
                                         "shared subtree"};
    return kNames[static_cast<int>(shape)];
}

// A grammar of about n nodes.  With `fault`: the nested subtrees' last list
// leads back to the first through a loop-checked subtree node, the
// last alternative's range is the first one's, the last keyword's text is
// the first one's (in the shared subtree too), and the chain's last word
// has no end of line after it.
class Grammar {
public:
    Grammar(Shape shape, int n, bool fault)
        : eol_{{grammar_parts::kEndOfLine, nullptr, nullptr, "", 0},
               nullptr,
               nullptr} {
        switch (shape) {
        case Shape::kNested:
            nested(n, fault);
            break;
        case Shape::kAlternatives:
            alternatives(n, fault);
            break;
        case Shape::kKeywords:
        case Shape::kChain:
            keywords(n, fault, shape == Shape::kChain);
            break;
        case Shape::kShared:
            shared(n / 2, fault);
            break;
        }
    }
    Grammar(const Grammar &) = delete;
    Grammar &operator=(const Grammar &) = delete;

    const parser_tree_t *tree() const { return &tree_; }
    // The node the fault is reported on.
    const parser_node_t *faulty() const { return faulty_; }
    // The nested shape's subtree node k (0: the one after "nest").
    const parser_node_t *subtree(int k) const { return &subtrees_[k].node; }

private:
    void nested(int n, bool fault) {
        subtrees_.resize(n);
        records_.resize(n);
        words_.resize(2);
        words_[1] = keyword("deep", &eol_.node, nullptr);
        for (int k = n - 1; k >= 0; k--) {
            const parser_node_t *inner =
                k + 1 < n ? &subtrees_[k + 1].node : &words_[1].node;
            records_[k] = {inner, k + 1};
            subtrees_[k] = {{grammar_parts::kSubtree, nullptr, nullptr, "", 0},
                            &records_[k],
                            0};
        }
        if (fault) {  // a way back to the first list beside "deep"
            back_ = {{grammar_parts::kSubtree, nullptr, nullptr, "", 0},
                     &records_[0],
                     1};
            words_[1].node.alternative = &back_.node;
            faulty_ = &back_.node;
        }
        words_[0] = keyword("nest", &subtrees_[0].node, nullptr);
        tree_ = {&words_[0].node, grammar_parts::kOps};
    }

    void alternatives(int n, bool fault) {
        unsigned_.resize((n + 2) / 3);
        signed_.resize((n + 1) / 3);
        addresses_.resize(n / 3);
        const parser_node_t *next = nullptr;  // built from the end
        for (int k = n - 1; k >= 0; k--) {
            // The fault: the first range of its kind again.
            uint64_t low = fault && k == n - 1
                               ? 10
                               : 2 * static_cast<uint64_t>(k / 3) + 10;
            uint64_t high = low + 1;
            parser_node_t *node = nullptr;
            switch (k % 3) {
            case 0:
                unsigned_[k / 3] = {
                    {grammar_parts::kUnsigned, &eol_.node, next, "", 0},
                    high,
                    low};
                node = &unsigned_[k / 3].node;
                break;
            case 1:
                signed_[k / 3] = {
                    {grammar_parts::kSigned, &eol_.node, next, "", 0},
                    static_cast<int64_t>(high),
                    static_cast<int64_t>(low)};
                node = &signed_[k / 3].node;
                break;
            default:
                addresses_[k / 3] = {
                    {grammar_parts::kAddress, &eol_.node, next, "", 0},
                    static_cast<uintptr_t>(high),
                    static_cast<uintptr_t>(low)};
                node = &addresses_[k / 3].node;
                break;
            }
            if (fault && k == n - 1 && n > 3)
                faulty_ = node;
            next = node;
        }
        words_.resize(1);
        words_[0] = keyword("set", next, nullptr);
        tree_ = {&words_[0].node, grammar_parts::kOps};
    }

    void keywords(int n, bool fault, bool chain) {
        texts_.resize(static_cast<size_t>(n) * kText);
        words_.resize(n);
        for (int k = 0; k < n; k++)
            snprintf(&texts_[k * kText], kText, "k%d",
                     fault && !chain && k == n - 1 ? 0 : k);
        for (int k = n - 1; k >= 0; k--) {
            const parser_node_t *after =
                k + 1 < n ? &words_[k + 1].node : nullptr;
            const parser_node_t *end = fault ? nullptr : &eol_.node;
            words_[k] = chain ? keyword(&texts_[k * kText],
                                        k + 1 < n ? after : end, nullptr)
                              : keyword(&texts_[k * kText], &eol_.node, after);
        }
        if (fault)
            faulty_ = &words_[n - 1].node;
        tree_ = {&words_[0].node, grammar_parts::kOps};
    }

    void shared(int m, bool fault) {
        keywords(m, fault, false);  // the subtree's list
        records_.assign(1, {&words_[0].node, 1});
        subtrees_.resize(m);
        commands_.resize(m);
        command_texts_.resize(static_cast<size_t>(m) * kText);
        for (int k = m - 1; k >= 0; k--) {
            snprintf(&command_texts_[k * kText], kText, "c%d", k);
            subtrees_[k] = {
                {grammar_parts::kSubtree, &eol_.node, nullptr, "", 0},
                &records_[0],
                0};
            commands_[k] =
                keyword(&command_texts_[k * kText], &subtrees_[k].node,
                        k + 1 < m ? &commands_[k + 1].node : nullptr);
        }
        tree_ = {&commands_[0].node, grammar_parts::kOps};
    }

    static parser_keyword_node_t keyword(const char *text,
                                         const parser_node_t *next,
                                         const parser_node_t *alt) {
        return {
            {grammar_parts::kKeyword, next, alt, "", 0}, text, 0, 0, {0}, 0};
    }

    parser_end_of_line_node_t eol_;
    parser_subtree_node_t back_{};
    std::vector<parser_keyword_node_t> words_;
    static constexpr size_t kText = 12;  // "k" and up to ten digits
    std::vector<char> texts_;
    std::vector<parser_keyword_node_t> commands_;
    std::vector<char> command_texts_;
    std::vector<parser_subtree_node_t> subtrees_;
    std::vector<parser_subtree_t> records_;
    std::vector<parser_unsigned_number_node_t> unsigned_;
    std::vector<parser_signed_number_node_t> signed_;
    std::vector<parser_address_node_t> addresses_;
    parser_tree_t tree_{};
    const parser_node_t *faulty_ = nullptr;
};

}  // namespace check_shapes

#endif  // CLIPARSE_TESTS_CHECK_SHAPES_H
