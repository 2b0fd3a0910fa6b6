// The record layouts as a C++17 client sees them (compile-time checks).
#include <gtest/gtest.h>

#include "layout_checks.h"

TEST(Layout, KeywordValueInitialisesAsUnsigned) {
    // A C-style initialiser { 5 } sets the first (unsigned 64-bit) member.
    const parser_keyword_node_t node = {
        {PARSER_NODE_KEYWORD, nullptr, nullptr, "help", 0}, "kw", 0, 1, {5}, 0};
    EXPECT_EQ(node.result_value.u64, 5u);
}
