// The parse context's initialisation and the results accessor.
#include <gtest/gtest.h>

#include <cstring>

#include "support.h"

namespace {

// Runs parser_init_config over a context full of junk to see which fields it sets and that the
// client's buffer_size and level survive, then probes parser_get_result_subtree with a results
// block built by hand.
TEST(ContextInit, SetsItsFieldsAndKeepsTheClientsOwn) {
    parser_config_t ctx;
    // Junk rather than zeros, so a field that is not set cannot pass for null or 0.
    memset(&ctx, 0x5a, sizeof ctx);
    // Set after the fill, since the memset would overwrite them.
    ctx.buffer_size = 123;
    ctx.level = 7;
    parser_init_config(&ctx);
    EXPECT_EQ(ctx.buffer, nullptr);
    EXPECT_EQ(ctx.tree, nullptr);
    EXPECT_EQ(ctx.alt_tree, nullptr);
    EXPECT_EQ(ctx.error_hook, nullptr);
    EXPECT_EQ(ctx.editor, nullptr);
    EXPECT_EQ(ctx.reserved3, 0u);
    EXPECT_EQ(ctx.in_parens, 0);
    EXPECT_EQ(ctx.alt_syntax, 0);
    EXPECT_EQ(ctx.chassis_line, 0);
    EXPECT_EQ(ctx.word_kind, -1);
    EXPECT_EQ(ctx.reserved9, -1);
    EXPECT_EQ(ctx.buffer_size, 123u);
    EXPECT_EQ(ctx.level, 7);
    EXPECT_EQ(ctx.dyn_subtrees.magic, MAGIC_LIST);
    EXPECT_EQ(ctx.dyn_subtrees.offset, 0u);
    EXPECT_EQ(ctx.dyn_subtrees.head, nullptr);
    EXPECT_EQ(ctx.dyn_subtrees.tail, nullptr);
    EXPECT_EQ(ctx.dyn_subtrees.count, 0u);
    EXPECT_STREQ(ctx.dyn_subtrees.name, "Dynamic Subtree List");
    EXPECT_EQ(list_get_head(&ctx.dyn_subtrees), nullptr);
    EXPECT_EQ(ctx.help_list, nullptr);
    EXPECT_EQ(ctx.help_collecting, 0);
    ASSERT_NE(ctx.breadcrumbs, nullptr);
    EXPECT_EQ(ctx.breadcrumbs->count, 0);
}

TEST(ResultSubtree, OnlyASubtreeEntryInsideTheCountAnswers) {
    parser_results_t inner{};
    parser_results_t block{};
    block.count = 3;
    for (uint32_t kind = 0; kind <= 9; kind++) {
        block.entries[1].kind = kind;
        // The pointer is set for each kind, so a null answer can come only from the kind.
        block.entries[1].subtree = &inner;
        EXPECT_EQ(parser_get_result_subtree(&block, 1),
                  kind == PARSER_VALUE_SUBTREE ? &inner : nullptr)
            << "kind " << kind;
    }
    // Index 3 equals the count. The entry is otherwise valid, so only the bounds check can refuse
    // it.
    block.entries[3].kind = PARSER_VALUE_SUBTREE;
    block.entries[3].subtree = &inner;
    EXPECT_EQ(parser_get_result_subtree(&block, 3), nullptr);
    EXPECT_EQ(parser_get_result_subtree(&block, UINT32_MAX), nullptr);
}

}  // namespace
