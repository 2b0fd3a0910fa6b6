// Help for a level: sorted lines of one list, subtrees flattened, levels,
// dynamic heads, generated subtrees and self-containing grammars.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "grammar_fixture.h"
#include "help/help_private.h"
#include "support.h"

namespace {

// Each test passes a list head to the engine and compares the complete printed text with a
// literal, so column layout and line order are both checked. One context serves every call within
// a test, so a test can also look for state that a listing leaves behind in it.
class LevelHelp : public ::testing::Test {
protected:
    LevelHelp() { t.ctx.tree = &fixture::kRouter; }
    std::string help(const parser_node_t *list) {
        // Drops whatever earlier steps printed, so the returned text belongs to this one listing.
        io.take();
        parser_display_help_for_level(list, &t.ctx);
        return io.take();
    }
    test::IoCapture io;
    test::Context t;
};

TEST_F(LevelHelp, NullListWritesNothing) {
    EXPECT_EQ(help(nullptr), "");
    // A call with no list to walk must not leave the context marked as collecting.
    EXPECT_EQ(t.ctx.help_collecting, 0);
}

TEST_F(LevelHelp, LinesComeOutSortedBySyntax) {
    // Nodes are built last to first because each stores the address of its alternative. The chain
    // runs show, set, clear, end of line, the exact reverse of the expected text, so a listing in
    // chain order would fail.
    parser_end_of_line_node_t eol = fixture::end_of_line("x");
    parser_keyword_node_t clear = {
        {fixture::kKeyword, nullptr, &eol.node, "Clear", 0},
        "clear",
        0,
        0,
        {0},
        0};
    parser_keyword_node_t set = {
        {fixture::kKeyword, nullptr, &clear.node, "Set", 0},
        "set",
        0,
        0,
        {0},
        0};
    parser_keyword_node_t show = {
        {fixture::kKeyword, nullptr, &set.node, "Show", 0},
        "show",
        0,
        0,
        {0},
        0};
    EXPECT_EQ(help(&show.node),
              "    <carriage return>     Completes command\n"
              "    clear                 Clear\n"
              "    set                   Set\n"
              "    show                  Show\n");
}

TEST_F(LevelHelp, RootHidesHiddenAndPrivilegedKeywords) {
    const char *common =
        "    exit                  Leave the shell\n"
        "    interface             Configure an interface\n"
        "    set                   Set a parameter\n"
        "    show                  Show system state\n";
    EXPECT_EQ(help(fixture::kRouter.root), common);
    // Raising the level adds exactly one line, so a keyword marked hidden stays out even at 15.
    // Plain appending is correct because "shutdown" sorts after "show".
    t.ctx.level = 15;
    EXPECT_EQ(
        help(fixture::kRouter.root),
        std::string(common) + "    shutdown              Stop the system\n");
}

TEST_F(LevelHelp, SubtreeNodesAreListedInPlaceAndSorted) {
    EXPECT_EQ(help(&fixture::show_interfaces.node),
              "    clock                 System clock\n"
              "    interfaces            Interface status\n"
              "    users                 Logged-in users\n"
              "    version               Software version\n");
}

TEST_F(LevelHelp, OptionTheLineHasUsedIsNotOffered) {
    // The parse has to come first: it leaves in the context both the stop level and the record of
    // used options that the listing consults.
    EXPECT_EQ(parser_parse_string("interface e mtu 1", &t.ctx, 1),
              PARSER_INCOMPLETE);
    // The list head is the used option itself, so the listing has to skip its first node and still
    // go on to the alternatives.
    EXPECT_EQ(t.ctx.stop_level, &fixture::if_opt_mtu.node);
    EXPECT_EQ(help(t.ctx.stop_level),
              "    <carriage return>     Completes command\n"
              "    description           Interface description\n"
              "    state                 Administrative state\n");
}

// A dynamic head answers for its whole list with its own help.
int dynamic_help_calls = 0;
void dynamic_help(const parser_node_t *, parser_config_t *context) {
    dynamic_help_calls++;
    parser_display_help_text("<vlan>", 0, "VLAN number", context);
}
// clang-format off
const parser_dynamic_ops_t kDynamicOps = {nullptr, nullptr, dynamic_help,
                                          nullptr};
// clang-format on

TEST_F(LevelHelp, DynamicHeadAloneAnswersForItsList) {
    // This keyword would print a line of its own if the walk went on past the dynamic head.
    parser_keyword_node_t after = {
        {fixture::kKeyword, nullptr, nullptr, "", 0}, "after", 0, 0, {0}, 0};
    parser_dynamic_node_t head = {
        {fixture::kDynamic, nullptr, &after.node, "", 0}, &kDynamicOps};
    EXPECT_EQ(help(&head.node), "    <vlan>                VLAN number\n");
    // A head above the user's level silences the whole list: "after" is at level 0, yet it does
    // not appear in the head's place.
    head.node.level = 1;
    EXPECT_EQ(help(&head.node), "");
}

// A grammar whose subtree contains itself: the listing still ends.
extern const parser_subtree_node_t self_node;
// clang-format off
const parser_keyword_node_t self_kw = {
    {fixture::kKeyword, nullptr, &self_node.node, "", 0}, "a", 0, 0, {0}, 0};
// The cycle is self_node, self_tree, self_kw and back through self_kw's alternative, so only the
// depth limit can end the walk.
const parser_subtree_t self_tree = {&self_kw.node, 1};
const parser_subtree_node_t self_node = {
    {fixture::kSubtree, nullptr, nullptr, "", 0}, &self_tree, 0};
// clang-format on

TEST_F(LevelHelp, SelfContainingSubtreeEndsTheListing) {
    std::string out = help(&self_node.node);
    // Empty output would pass the remainder check and the loop below without testing a single
    // line.
    ASSERT_FALSE(out.empty());
    // The help text is empty, but the name is still padded to the help column, so the trailing
    // blanks are part of the line.
    const std::string line = "    a                     \n";
    // A zero remainder makes the division below an exact line count. With a limit of 5, for
    // example, it would have to be 4, as the outermost list holds only the subtree node and prints
    // nothing itself.
    EXPECT_EQ(out.size() % line.size(), 0u);
    // one line from each list below the first, down to the depth limit
    EXPECT_EQ(out.size() / line.size(),
              static_cast<size_t>(engine_expansion_depth_limit - 1));
    for (size_t i = 0; i < out.size(); i += line.size())
        EXPECT_EQ(out.compare(i, line.size(), line), 0);
    EXPECT_EQ(help(&self_node.node), out);  // the depth is back to 0
}

// Generated subtrees: the header's keywords take the node's place.
int fail_generator(const parser_node_t *, parser_config_t *, parser_node_t **) {
    // The header is left unset here, so the listing has to go by the return value and move on to
    // the next node.
    return 1;
}
int port_generator(const parser_node_t *node, parser_config_t *context,
                   parser_node_t **header) {
    // The entries are given as eth1 then eth0, so the expected listing also shows that generated
    // keywords are sorted with the rest.
    parser_dyn_entry_t entries[2] = {};
    strcpy(entries[0].keyword, "eth1");
    strcpy(entries[0].help, "Second port");
    strcpy(entries[1].keyword, "eth0");
    strcpy(entries[1].help, "First port");
    *header = parser_construct_dyn_subtree(node, context, 2, entries);
    return 0;
}

TEST_F(LevelHelp, GeneratedSubtreeIsListedAndAFailedOneSkipped) {
    parser_keyword_node_t tail = {
        {fixture::kKeyword, nullptr, nullptr, "Tail", 0}, "tail", 0, 0, {0}, 0};
    parser_dyn_subtree_node_t ports = {
        {fixture::kDynSubtree, nullptr, &tail.node, "", 0},
        nullptr,
        0,
        port_generator,
        0,
        1};
    // The failing node is the head of the list, so a walk that stopped at the first failure would
    // print nothing at all.
    parser_dyn_subtree_node_t broken = {
        {fixture::kDynSubtree, nullptr, &ports.node, "", 0},
        nullptr,
        0,
        fail_generator,
        0,
        2};
    const char *listing =
        "    eth0                  First port\n"
        "    eth1                  Second port\n"
        "    tail                  Tail\n";
    EXPECT_EQ(help(&broken.node), listing);
    // the generated subtree stays recorded until regenerated or released
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);
    // Listing again must not add a second record, or the context would grow with each help
    // request.
    EXPECT_EQ(help(&broken.node), listing);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);
}

TEST_F(LevelHelp, DisplayNodeHelpAppliesTheLevelRule) {
    parser_keyword_node_t five = {
        {fixture::kKeyword, nullptr, nullptr, "Five", 5}, "five", 0, 0, {0}, 0};
    // A node shows once the context's level reaches its own: 4 hides a level 5 keyword, 5 shows
    // it. The call goes straight to the node helper, so the rule holds without a walk over a list.
    t.ctx.level = 4;
    display_node_help(&five.node, &t.ctx);
    EXPECT_EQ(io.take(), "");
    t.ctx.level = 5;
    display_node_help(&five.node, &t.ctx);
    EXPECT_EQ(io.take(), "    five                  Five\n");
}

}  // namespace
