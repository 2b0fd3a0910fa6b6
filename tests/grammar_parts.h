// What the tests' grammars share: the rows of the library's node types (the
// router fixture's, the reliability grammar's, the checker's hostile
// grammars' and the grammar-tree fuzz target's), and the interface command's
// option set of the router fixture and the reliability grammar.
#ifndef CLIPARSE_TESTS_GRAMMAR_PARTS_H
#define CLIPARSE_TESTS_GRAMMAR_PARTS_H

#include "cliparse.h"

namespace grammar_parts {

// Rows 14 and 15 of a sixteen-row table are left to a test's own types.
enum NodeType : uint32_t {
    kDynamic = PARSER_NODE_DYNAMIC,  // 1
    kString = 2,
    kBoolean = 3,
    kDynSubtree = PARSER_NODE_DYN_SUBTREE,  // 4
    kEndOfLine = 5,
    kSubtree = 6,
    kUnsigned = 7,
    kSigned = 8,
    kKeyword = PARSER_NODE_KEYWORD,  // 9
    kAddress = 10,
    kIpAddress = 11,
    kIpMask = 12,
    kEthAddress = 13,
};

// Rows 0 to 13 of a table, for a table that adds rows of its own: row 0
// has no operations, each other row those of the type of its number.
// clang-format off
#define GRAMMAR_PARTS_LIBRARY_ROWS                                          \
    {},                                                                     \
    PARSER_NODE_OPS(dynamic),                                               \
    PARSER_NODE_OPS(string),                                                \
    PARSER_NODE_OPS(boolean),                                               \
    PARSER_NODE_OPS(dyn_subtree),                                           \
    PARSER_NODE_OPS(end_of_line),                                           \
    PARSER_NODE_OPS(subtree),                                               \
    PARSER_NODE_OPS(unsigned_number),                                       \
    PARSER_NODE_OPS(signed_number),                                         \
    PARSER_NODE_OPS(keyword),                                               \
    PARSER_NODE_OPS(address),                                               \
    PARSER_NODE_OPS(ipaddress),                                             \
    PARSER_NODE_OPS(ipmask),                                                \
    PARSER_NODE_OPS(ethaddress)
// clang-format on

// The table with those rows alone.
inline const parser_node_ops_t kOps[16] = {GRAMMAR_PARTS_LIBRARY_ROWS};

}  // namespace grammar_parts

// interface <word> {mtu ... | description ... | state ...}..., each option
// at most once: loop-checked subtrees 41 to 43 over the keywords
// opt_mtu_kw, opt_desc_kw and opt_state_kw (which the grammar defines
// first), in a list that each option comes back to and that ends at `end`;
// the interface's name, if_name, leads into it.
// clang-format off
#define GRAMMAR_PARTS_INTERFACE_OPTIONS(end)                                \
    extern const parser_subtree_node_t if_opt_mtu;                          \
    const parser_subtree_t opt_state_tree = {&opt_state_kw.node, 43};       \
    const parser_subtree_t opt_desc_tree = {&opt_desc_kw.node, 42};         \
    const parser_subtree_t opt_mtu_tree = {&opt_mtu_kw.node, 41};           \
    const parser_subtree_node_t if_opt_state = {                            \
        {kSubtree, &if_opt_mtu.node, end, "", 0}, &opt_state_tree, 1};      \
    const parser_subtree_node_t if_opt_desc = {                             \
        {kSubtree, &if_opt_mtu.node, &if_opt_state.node, "", 0},            \
        &opt_desc_tree, 1};                                                 \
    const parser_subtree_node_t if_opt_mtu = {                              \
        {kSubtree, &if_opt_mtu.node, &if_opt_desc.node, "", 0},             \
        &opt_mtu_tree, 1};                                                  \
    const parser_node_t if_name = {kString, &if_opt_mtu.node, nullptr,      \
                                   "Interface name", 0}
// clang-format on

#endif  // CLIPARSE_TESTS_GRAMMAR_PARTS_H
