// The intrusive list: linking, unlinking, lookups through the link offset
// and the magic-word assertion.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

// An element whose link is not at its start, to exercise the offset.
struct Item {
    // Keeps the link at a non-zero offset; at offset zero a link and its element share an address,
    // and mixing them up would go unnoticed.
    long payload;
    list_node_t link;
    int id;
};

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The header learns where the link sits inside an Item. Linking calls and list_yank take
        // the link's address, while lookups and the head and tail yanks return the whole element.
        list_init("test list", offsetof(Item, link), &list);
        for (int i = 0; i < 3; i++)
            items[i].id = i;
    }
    list_t list{};
    Item items[3]{};
};

TEST_F(ListTest, AppendThenYankFirstLeavesSecondAlone) {
    list_append(&list, &items[0].link);
    list_append(&list, &items[1].link);
    // Removing the head must move head to the second node, clear that node's prev, and also clear
    // the removed node's own next, so neither still points at the other.
    list_yank(&list, &items[0].link);
    EXPECT_EQ(list.head, &items[1].link);
    EXPECT_EQ(list.tail, &items[1].link);
    EXPECT_EQ(items[1].link.prev, nullptr);
    EXPECT_EQ(items[0].link.next, nullptr);
    EXPECT_EQ(list.count, 1u);
}

TEST_F(ListTest, LookupsReturnElementsThroughTheOffset) {
    list_append(&list, &items[1].link);
    // Prepending between two appends gives the order 0, 1, 2, which the lookups below walk from
    // both ends.
    list_prepend(&list, &items[0].link);
    list_append(&list, &items[2].link);
    auto *head = static_cast<Item *>(list_get_head(&list));
    ASSERT_EQ(head, &items[0]);
    EXPECT_EQ(static_cast<Item *>(list_get_next(&list, head)), &items[1]);
    EXPECT_EQ(static_cast<Item *>(list_get_tail(&list)), &items[2]);
    EXPECT_EQ(static_cast<Item *>(list_get_prev(&list, &items[2])), &items[1]);
    EXPECT_EQ(list_get_next(&list, &items[2]), nullptr);
    EXPECT_EQ(list_get_prev(&list, &items[0]), nullptr);
    // A null element gives null; it does not mean "start from the head" or "start from the tail".
    EXPECT_EQ(list_get_next(&list, nullptr), nullptr);
    EXPECT_EQ(list_get_prev(&list, nullptr), nullptr);
    EXPECT_EQ(list.count, 3u);
}

TEST_F(ListTest, PrependOntoEmptyListMakesHeadAndTail) {
    // On an empty list one insertion has to set both ends, or a later append or tail lookup would
    // miss the node.
    list_prepend(&list, &items[0].link);
    EXPECT_EQ(list.head, &items[0].link);
    EXPECT_EQ(list.tail, &items[0].link);
    EXPECT_EQ(items[0].link.next, nullptr);
    EXPECT_EQ(items[0].link.prev, nullptr);
}

TEST_F(ListTest, YankHeadAndTailDrainTheList) {
    // Yanking from an empty list returns null and must not take the count below zero.
    EXPECT_EQ(list_yank_head(&list), nullptr);
    EXPECT_EQ(list_yank_tail(&list), nullptr);
    EXPECT_EQ(list.count, 0u);
    for (auto &item : items)
        list_append(&list, &item.link);
    EXPECT_EQ(list_yank_head(&list), &items[0]);
    EXPECT_EQ(list_yank_tail(&list), &items[2]);
    EXPECT_EQ(list.head, &items[1].link);
    EXPECT_EQ(items[1].link.prev, nullptr);
    EXPECT_EQ(items[1].link.next, nullptr);
    // The last element is head and tail at once, so taking it from the tail end must clear both
    // pointers.
    EXPECT_EQ(list_yank_tail(&list), &items[1]);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0u);
}

TEST_F(ListTest, YankOfNullAndMiddleElement) {
    for (auto &item : items)
        list_append(&list, &item.link);
    // A null link is accepted and changes nothing, so the count stays at 3.
    list_yank(&list, nullptr);
    EXPECT_EQ(list.count, 3u);
    // A middle node touches neither head nor tail; its two neighbours are joined to each other
    // instead.
    list_yank(&list, &items[1].link);
    EXPECT_EQ(items[0].link.next, &items[2].link);
    EXPECT_EQ(items[2].link.prev, &items[0].link);
    EXPECT_EQ(list.count, 2u);
}

// There is nothing to compare: the test passes if the call returns without touching the null
// header.
TEST(List, InitWithNullHeaderDoesNothing) { list_init("x", 0, nullptr); }

TEST(List, CreateGivesAnEmptyValidHeader) {
    list_t *list = list_create("created", 8);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->magic, MAGIC_LIST);
    EXPECT_EQ(list->offset, 8u);
    EXPECT_EQ(list->head, nullptr);
    EXPECT_EQ(list->tail, nullptr);
    EXPECT_EQ(list->count, 0u);
    EXPECT_STREQ(list->name, "created");
    list_destroy(list);
}

TEST(List, DestroyRefusesANonEmptyListWithItsName) {
    list_t *list = list_create("busy list", 0);
    ASSERT_NE(list, nullptr);
    list_node_t link{};
    // The node lives on the stack and the list only links it, so it is yanked again before the
    // header is destroyed.
    list_append(list, &link);
    testing::internal::CaptureStderr();
    list_destroy(list);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "list_destroy(): busy list: non-empty list.");
    // The refused destroy leaves the header and its chain intact, so the list can still be emptied
    // and then destroyed properly.
    EXPECT_EQ(list->count, 1u);
    EXPECT_EQ(list->head, &link);
    EXPECT_EQ(list_yank_head(list), &link);
    list_destroy(list);  // now silent; the sanitizer build sees the release
}

using ListDeathTest = ListTest;

TEST_F(ListDeathTest, EveryCheckedOperationAssertsOnABadMagic) {
    // Each EXPECT_DEATH runs its call in a child process, so the parent's list keeps this bad
    // magic and serves every check below.
    list.magic = 0x12345678;
    // The wildcard spans whatever the assertion prints between the source path and the failed
    // expression, such as a line number.
    const char *report = "parser/parser_bsd.*list->magic == MAGIC_LIST";
    EXPECT_DEATH(list_append(&list, &items[0].link), report);
    EXPECT_DEATH(list_prepend(&list, &items[0].link), report);
    // Passing null shows that the magic is checked before the early return for a null link, which
    // the valid list above accepts quietly.
    EXPECT_DEATH(list_yank(&list, nullptr), report);
    EXPECT_DEATH(list_yank_head(&list), report);
    EXPECT_DEATH(list_yank_tail(&list), report);
    EXPECT_DEATH(list_get_head(&list), report);
    EXPECT_DEATH(list_get_tail(&list), report);
    EXPECT_DEATH(list_get_next(&list, nullptr), report);
    EXPECT_DEATH(list_get_prev(&list, nullptr), report);
    // This pattern asks for the function's name instead of the source path. The header is a
    // fixture member, not from list_create, so the call must die before any release.
    EXPECT_DEATH(list_destroy(&list),
                 "list_destroy.*list->magic == MAGIC_LIST");
}

}  // namespace
