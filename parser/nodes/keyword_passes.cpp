// The passes over keywords: the quiet search's and the expansion walks',
// which compare a word with a run of keywords in one call, under the
// keyword rule (keyword_rule.h); the keyword node type as it describes
// itself to the search and the index; and the declaration of a grammar
// whose lists the index may keep.
// May call: the engine's internal interface.

#include "cliparse.h"
#include "nodes/keyword_rule.h"
#include "nodes/nodes_private.h"

namespace {

const char *keyword_text(const parser_node_t *node) {
    return nodes_keyword_of(node)->keyword;
}

int keyword_ignores_case(const parser_node_t *node) {
    return nodes_keyword_of(node)->ignore_case;
}

// The search's pass over keywords: every node it passes over would have
// answered no match to a probe.  A keyword it stops at takes the word, and
// *match says how; at any other node *match is 0 and the node is probed.
// The privilege is tested only for a keyword that takes the word.
const parser_node_t *keyword_first_to_probe(const char *word,
                                            const parser_node_t *node,
                                            const parser_node_ops_t *ops,
                                            int32_t level, int *match) {
    *match = 0;
    auto first = static_cast<unsigned char>(word[0]);
    if (first == '\0' || ops[node->type].parse != parser_sub_parse_keyword)
        return node;  // every keyword takes the empty word
    const uint32_t keyword_type = node->type;
    for (; node != nullptr; node = node->alternative) {
        if (node->type != keyword_type &&
            ops[node->type].parse != parser_sub_parse_keyword)
            return node;
        const char *rest =
            nodes_keyword_rest_in_pass(nodes_keyword_of(node), word, first);
        if (rest != nullptr && node->level <= level) {
            *match = nodes_keyword_match(rest);
            return node;
        }
    }
    return nullptr;
}

// The expansion walks' pass: every keyword it passes over would have
// expanded the word to nothing, as parser_sub_expand_keyword decides.
const parser_node_t *keyword_first_to_expand(const char *word,
                                             const parser_node_t *node,
                                             const parser_node_ops_t *ops,
                                             int32_t level, int *refused,
                                             int *match) {
    *match = 0;
    auto first = static_cast<unsigned char>(word[0]);
    if (first == '\0' || ops[node->type].expand != parser_sub_expand_keyword)
        return node;  // every visible keyword expands the empty word
    const uint32_t keyword_type = node->type;
    for (; node != nullptr; node = node->alternative) {
        if (node->type != keyword_type &&
            ops[node->type].expand != parser_sub_expand_keyword)
            return node;
        if (node->level > level)
            continue;  // invisible: neither visited nor counted
        const parser_keyword_node_t *kw = nodes_keyword_of(node);
        if (kw->hidden == 0 &&
            nodes_keyword_rest_in_pass(kw, word, first) != nullptr) {
            *match = PARSER_MATCH_EXACT;
            return node;
        }
        ++*refused;
    }
    return nullptr;
}

}  // namespace

const EngineKeywordKind nodes_keyword_kind = {
    parser_sub_parse_keyword, keyword_text, keyword_ignores_case,
    keyword_first_to_probe, keyword_first_to_expand};

int parser_index_tree(const parser_tree_t *tree, int on) {
    return engine_index_tree(tree, on);
}
