// Allocation failure at every site of the library: one site at a time in
// targeted cases, then each single allocation and every N-th allocation of
// whole parse and editing sessions.  Each failure must take its documented
// path (a notice where there is one, the item dropped, the rest carried
// on) and leave nothing allocated behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "alloc_fail.h"
#include "grammar_fixture.h"
#include "reliability_support.h"

namespace {

using reliability::count_of;

using alloc_fail::Plan;

const char kNotice[] = "XXX Little memory remains.";
const char kSubtreeFailed[] =
    "XXX Little memory remains.  Subtree parse failed\n";
const char kHelpDiscarded[] =
    "XXX Little memory remains.  Help string discarded.\n";
const char kHistoryDisabled[] =
    "XXX Little memory remains.  Command history has been disabled.\n";
const char kNotStored[] =
    "XXX Little memory remains.  Command not stored in history.\n";

class AllocationFailure : public testing::Test {
protected:
    AllocationFailure() {
        t.ctx.tree = &reliability::kTree;
        reliability::hostile() = reliability::Hostility();
        reliability::actions_run() = 0;
    }
    ~AllocationFailure() override { alloc_fail::disarm(); }
    test::IoCapture io;
    test::Context t;
};

/* ---- parser_string_to_argv: buffer, context, array, copies ----------- */

struct ArgvCase {
    unsigned failing;  // which allocation of the call fails
    size_t size;       // the size that allocation asks for ("a b c")
    int words;         // words handed back
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const ArgvCase &c, std::ostream *os) {
    *os << "allocation " << c.failing;
}

class ArgvShortage : public testing::TestWithParam<ArgvCase> {};

TEST_P(ArgvShortage, GivesBackOnlyWhatWasCopied) {
    const ArgvCase &c = GetParam();
    char **argv = nullptr;
    int n;
    {
        Plan plan(Plan::kNth, c.failing);
        n = parser_string_to_argv("a b c", &argv);
        EXPECT_EQ(alloc_fail::size_of_call(c.failing), c.size);
        EXPECT_EQ(alloc_fail::failures(), 1u);
    }
    ASSERT_EQ(n, c.words);
    EXPECT_EQ(alloc_fail::live(), static_cast<size_t>(n == 0 ? 0 : n + 1));
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(std::string(argv[i]),
                  std::string(1, static_cast<char>('a' + i)));
        free(argv[i]);
    }
    if (n > 0)
        free(argv);
    EXPECT_EQ(alloc_fail::live(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EachAllocation, ArgvShortage,
    testing::Values(ArgvCase{1, 8, 0},                        // buffer
                    ArgvCase{2, sizeof(parser_config_t), 0},  // context
                    ArgvCase{3, 3 * sizeof(char *), 0},       // array
                    ArgvCase{4, 2, 0},                        // first copy
                    ArgvCase{5, 2, 1},                        // second copy
                    ArgvCase{6, 2, 2}));                      // third copy

/* ---- results blocks of subtree descents ------------------------------ */

TEST_F(AllocationFailure, ResultsBlockOfADescentGivesTheNoticeAndNoMatch) {
    const char *line = "interface eth0 mtu 1500";
    int status;
    {
        Plan plan(Plan::kNth, 1);
        status = parser_parse_string(line, &t.ctx, 0);
        EXPECT_EQ(alloc_fail::size_of_call(1), sizeof(parser_results_t));
    }
    EXPECT_EQ(status, PARSER_SYNTAX_ERROR);
    EXPECT_EQ(io.take(), kSubtreeFailed);
    EXPECT_EQ(t.ctx.stack_depth, 0);
    EXPECT_EQ(reliability::actions_run(), 0);
    EXPECT_EQ(alloc_fail::live(), 0u);
    // The next line, with memory back, parses as ever.
    EXPECT_EQ(parser_parse_string(line, &t.ctx, 0), PARSER_SUCCESS);
    EXPECT_EQ(reliability::actions_run(), 1);
}

// A subtree whose keyword matches, then a keyword alike (whose exact match
// wins once memory is back): the descent that finds no memory for its
// block ends the walk of the list, as a failed descent does, so the line
// fails with the notice.
namespace ended_walk {
using namespace grammar_parts;
const parser_end_of_line_node_t inner_eol = fixture::end_of_line("inner");
const parser_end_of_line_node_t outer_eol = fixture::end_of_line("outer");
const parser_keyword_node_t inner = {
    {kKeyword, &inner_eol.node, nullptr, "", 0}, "a", 0, 0, {0}, 0};
const parser_subtree_t inner_tree = {&inner.node, 77};
const parser_keyword_node_t outer = {
    {kKeyword, &outer_eol.node, nullptr, "", 0}, "a", 0, 0, {0}, 0};
const parser_subtree_node_t descent = {
    {kSubtree, nullptr, &outer.node, "", 0}, &inner_tree, 0};
const parser_tree_t tree = {&descent.node, fixture::kOps};
}  // namespace ended_walk

TEST_F(AllocationFailure, ADescentWithoutMemoryEndsTheWalkOfItsList) {
    t.ctx.tree = &ended_walk::tree;
    fixture::actions().clear();
    int status;
    {
        Plan plan(Plan::kNth, 1);
        status = parser_parse_string("a", &t.ctx, 0);
    }
    EXPECT_EQ(status, PARSER_SYNTAX_ERROR);
    EXPECT_EQ(count_of(io.take(), kSubtreeFailed), 1u);
    EXPECT_TRUE(fixture::actions().empty());
    EXPECT_EQ(alloc_fail::live(), 0u);
    EXPECT_EQ(parser_parse_string("a", &t.ctx, 0), PARSER_SUCCESS);
    ASSERT_EQ(fixture::actions().size(), 1u);
    EXPECT_EQ(fixture::actions()[0].substr(0, 5), "outer");
}

// The traced search takes its blocks from the heap from the first.
TEST_F(AllocationFailure, ResultsBlockOfATracedDescentGivesTheNoticeToo) {
    const char *line = "interface eth0 mtu 1500";
    int status;
    parser_debug_level = 1;
    {
        Plan plan(Plan::kNth, 1);
        status = parser_parse_string(line, &t.ctx, 0);
        EXPECT_EQ(alloc_fail::size_of_call(1), sizeof(parser_results_t));
    }
    parser_debug_level = 0;
    EXPECT_EQ(status, PARSER_SYNTAX_ERROR);
    EXPECT_EQ(count_of(io.take(), kSubtreeFailed), 1u);
    EXPECT_EQ(t.ctx.stack_depth, 0);
    EXPECT_EQ(reliability::actions_run(), 0);
    EXPECT_EQ(alloc_fail::live(), 0u);
}

TEST_F(AllocationFailure, InnerResultsBlockUndoesTheOuterDescentsToo) {
    // deep a1 a2: the second descent of the first word is the nested one.
    {
        Plan plan(Plan::kNth, 2);
        EXPECT_EQ(parser_parse_string("deep a1 a2", &t.ctx, 0),
                  PARSER_SYNTAX_ERROR);
    }
    EXPECT_EQ(io.take(), kSubtreeFailed);
    EXPECT_EQ(t.ctx.stack_depth, 0);
    EXPECT_EQ(alloc_fail::live(), 0u);
}

/* ---- help lines ------------------------------------------------------ */

TEST_F(AllocationFailure, HelpLineIsReplacedByTheNoticeOthersFollowSorted) {
    std::string full;
    parser_display_help_for_level(reliability::kTree.root, &t.ctx);
    full = io.take();
    std::string set_line = "    set                   Keyword set\n";
    ASSERT_NE(full.find(set_line), std::string::npos);
    {
        Plan plan(Plan::kNth, 2);  // "set" is the second node of the root
        parser_display_help_for_level(reliability::kTree.root, &t.ctx);
        EXPECT_EQ(alloc_fail::size_of_call(2), sizeof(parser_help_line_t) +
                                                   strlen("set") + 1 +
                                                   strlen("Keyword set") + 1);
    }
    std::string without = full;
    without.erase(without.find(set_line), set_line.size());
    EXPECT_EQ(io.take(), kHelpDiscarded + without);
    EXPECT_EQ(alloc_fail::live(), 0u);
}

TEST_F(AllocationFailure, WithNoMemoryAtAllEveryHelpLineIsANotice) {
    parser_display_help_for_level(reliability::kTree.root, &t.ctx);
    size_t lines = count_of(io.take(), "\n");
    {
        Plan plan(Plan::kAll);
        parser_display_help_for_level(reliability::kTree.root, &t.ctx);
    }
    std::string out = io.take();
    EXPECT_EQ(count_of(out, kHelpDiscarded), lines);
    EXPECT_EQ(count_of(out, "\n"), lines);
    EXPECT_EQ(t.ctx.help_list, nullptr);
    EXPECT_EQ(alloc_fail::live(), 0u);
}

/* ---- generated subtrees and their list elements ---------------------- */

struct GeneratedCase {
    unsigned failing;  // 1: the generated header, 2: its list element
};

class GeneratedShortage : public AllocationFailure,
                          public testing::WithParamInterface<GeneratedCase> {};

TEST_P(GeneratedShortage, TheNodeYieldsNothingSilentlyAndTheRestParses) {
    for (int match_only = 0; match_only <= 1; match_only++) {
        SCOPED_TRACE(match_only);
        {
            Plan plan(Plan::kNth, GetParam().failing);
            EXPECT_EQ(parser_parse_string("vlan vlan20", &t.ctx, match_only),
                      PARSER_SYNTAX_ERROR);
        }
        EXPECT_EQ(io.take(), "");
        EXPECT_EQ(t.ctx.dyn_subtrees.count, 0u);
        EXPECT_EQ(alloc_fail::live(), 0u);
        {
            Plan plan(Plan::kNth, GetParam().failing);
            EXPECT_EQ(parser_parse_string("vlan all", &t.ctx, match_only),
                      match_only != 0 ? PARSER_INCOMPLETE : PARSER_SUCCESS);
        }
        io.take();
        parser_cleanup_dyn_subtree_memory(nullptr, &t.ctx);
        EXPECT_EQ(alloc_fail::live(), 0u);
    }
    EXPECT_EQ(reliability::actions_run(), 1);
}

INSTANTIATE_TEST_SUITE_P(EachAllocation, GeneratedShortage,
                         testing::Values(GeneratedCase{1}, GeneratedCase{2}));

TEST_F(AllocationFailure, GeneratedHeaderAsksForOneBlockOfItsSize) {
    {
        Plan plan(Plan::kCount);
        EXPECT_EQ(parser_parse_string("vlan vlan20", &t.ctx, 0),
                  PARSER_SUCCESS);
        // header block, list element, then the descent's results block
        ASSERT_GE(alloc_fail::calls(), 3u);
        EXPECT_GT(
            alloc_fail::size_of_call(1),
            3 * (sizeof(parser_keyword_node_t) + sizeof(parser_dyn_entry_t)));
        EXPECT_EQ(alloc_fail::size_of_call(3), sizeof(parser_results_t));
    }
    EXPECT_EQ(alloc_fail::live(), 0u);
}

TEST_F(AllocationFailure, ConstructorRefusesWithoutMemoryAndAllocatesNothing) {
    parser_dyn_entry_t entry = {};
    strcpy(entry.keyword, "x");
    strcpy(entry.help, "y");
    Plan plan(Plan::kAll);
    EXPECT_EQ(parser_construct_dyn_subtree(
                  &reliability::grammar::vlan_names.node, &t.ctx, 1, &entry),
              nullptr);
    EXPECT_EQ(alloc_fail::calls(), 1u);
    EXPECT_EQ(alloc_fail::live(), 0u);
}

/* ---- list headers ---------------------------------------------------- */

TEST(ListShortage, CreateGivesNullAndAllocatesNothing) {
    Plan plan(Plan::kAll);
    EXPECT_EQ(list_create("x", 0), nullptr);
    EXPECT_EQ(alloc_fail::calls(), 1u);
    EXPECT_EQ(alloc_fail::size_of_call(1), sizeof(list_t));
    EXPECT_EQ(alloc_fail::live(), 0u);
}

/* ---- whole sessions -------------------------------------------------- */

// Everything a shell does with a line: both parse modes, the simple front
// end, counting, maximal expansion, both listings and the help for the
// level where the parse stopped, and the word copies.  Returns the output.
std::string parse_session(parser_config_t *ctx, test::IoCapture &io) {
    for (const char *line : reliability::kLines) {
        parser_parse_string(line, ctx, 0);
        parser_parse_line_simple(line, ctx, 1);
        parser_parse_string(line, ctx, 1);
        const char *word = ctx->word != nullptr ? ctx->word : "";
        int no_match = 0, match = 0, possible = 0;
        parser_count_expansions(word, ctx->stop_level, ctx, &no_match, &match,
                                &possible);
        char buffer[64];
        parser_expand_maximal(word, ctx->stop_level, ctx, buffer,
                              sizeof buffer);
        parser_display_expansions(word, ctx->stop_level, ctx, 0);
        parser_display_expansions(word, ctx->stop_level, ctx, 1);
        parser_display_help_for_level(ctx->stop_level, ctx);
        char **argv = nullptr;
        int n = parser_string_to_argv(line, &argv);
        for (int i = 0; i < n; i++)
            free(argv[i]);
        if (n > 0)
            free(argv);
    }
    parser_cleanup_dyn_subtree_memory(nullptr, ctx);
    return io.take();
}

// Keys of an editing session: commands with completion, help, history
// recall while a line is half typed, and Enter.  No line reaches the depth
// limit, so that every notice comes from a failed allocation.
const char kKeys[] =
    "show int\t\r"
    "set mtu 1500\r"
    "vlan v\t2\t\r"
    "interface eth0 ?mtu 64\r"
    "port e?\t\r"
    "show ver\t?\r"
    "interface e s\tu\t\r"
    "sh\x10\x10\x10\x0e\x0e\x0e\r"
    "\x10\x10\r"
    "set logging on\r"
    "ip route 1.2.3.4 8\r"
    "mac 0:1:2:3:4:5\r"
    "count a b c\r";

// A small history, so that the session also reuses the oldest entries.
struct EditingSession : reliability::AsyncEditor {
    EditingSession() { ed.history_max = 4; }
};

// At most one notice more than without failures for every failure (the
// depth limit of the state stack gives the descents' notice too).
void expect_notices_within_failures(const std::string &out,
                                    const std::string &baseline) {
    EXPECT_LE(count_of(out, kNotice),
              count_of(baseline, kNotice) + alloc_fail::failures())
        << out;
}

TEST_F(AllocationFailure, EachSingleAllocationOfAParseSessionMayFail) {
    unsigned total;
    std::string baseline;
    {
        Plan plan(Plan::kCount);
        baseline = parse_session(&t.ctx, io);
        total = alloc_fail::calls();
    }
    ASSERT_GT(total, 100u);
    RecordProperty("allocations", static_cast<int>(total));
    EXPECT_EQ(alloc_fail::live(), 0u);
    for (unsigned k = 1; k <= total; k++) {
        SCOPED_TRACE(k);
        std::string out;
        {
            Plan plan(Plan::kNth, k);
            out = parse_session(&t.ctx, io);
            ASSERT_EQ(alloc_fail::failures(), 1u);
        }
        ASSERT_EQ(alloc_fail::live(), 0u);
        expect_notices_within_failures(out, baseline);
        ASSERT_EQ(t.ctx.stack_depth, 0);
        ASSERT_EQ(t.ctx.help_collecting, 0);
    }
    // And the context still serves as before.
    EXPECT_EQ(parse_session(&t.ctx, io), baseline);
}

TEST_F(AllocationFailure, EveryNthAllocationOfAParseSessionMayFail) {
    std::string baseline = parse_session(&t.ctx, io);
    for (unsigned n = 1; n <= 12; n++) {
        SCOPED_TRACE(n);
        std::string out;
        {
            Plan plan(Plan::kEvery, n);
            out = parse_session(&t.ctx, io);
        }
        ASSERT_EQ(alloc_fail::live(), 0u);
        expect_notices_within_failures(out, baseline);
        if (n == 1) {
            EXPECT_GT(count_of(out, kSubtreeFailed), 0u);
            EXPECT_GT(count_of(out, kHelpDiscarded), 0u);
        }
    }
}

TEST(EditorAllocationFailure, EachSingleAllocationOfAnEditingSessionMayFail) {
    unsigned total;
    std::string baseline;
    {
        EditingSession s;
        Plan plan(Plan::kCount);
        s.keys(kKeys);
        s.finish();
        total = alloc_fail::calls();
        baseline = s.io.take();
        EXPECT_EQ(alloc_fail::live(), 0u);
    }
    ASSERT_GT(total, 30u);
    RecordProperty("allocations", static_cast<int>(total));
    for (unsigned k = 1; k <= total; k++) {
        SCOPED_TRACE(k);
        EditingSession s;
        {
            Plan plan(Plan::kNth, k);
            s.keys(kKeys);
            ASSERT_EQ(alloc_fail::failures(), 1u);
        }
        s.finish();
        ASSERT_EQ(alloc_fail::live(), 0u);
        expect_notices_within_failures(s.io.take(), baseline);
    }
}

TEST(EditorAllocationFailure, EveryNthAllocationOfAnEditingSessionMayFail) {
    std::string baseline;
    {
        EditingSession s;
        s.keys(kKeys);
        s.finish();
        baseline = s.io.take();
    }
    for (unsigned n = 1; n <= 12; n++) {
        SCOPED_TRACE(n);
        EditingSession s;
        {
            Plan plan(Plan::kEvery, n);
            s.keys(kKeys);
        }
        s.finish();
        ASSERT_EQ(alloc_fail::live(), 0u);
        std::string out = s.io.take();
        expect_notices_within_failures(out, baseline);
        if (n == 1) {
            // The history could never be made: each line says so again.
            EXPECT_GT(count_of(out, kHistoryDisabled), 1u);
            EXPECT_EQ(s.ed.history, nullptr);
        }
    }
}

TEST(EditorAllocationFailure, AHistoryThatCannotStoreStillEditsAndParses) {
    EditingSession s;
    s.keys("set mtu 100\r");  // makes the history and stores the line
    s.io.take();
    {
        Plan plan(Plan::kAll);
        s.keys("set mtu 200\r");
        s.keys("\x10\r");  // browsing cannot keep the line: bell only
    }
    std::string out = s.io.take();
    EXPECT_EQ(count_of(out, kNotStored), 1u);
    EXPECT_NE(out.find('\a'), std::string::npos);
    ASSERT_NE(s.ed.history, nullptr);
    EXPECT_EQ(s.ed.history->count, 1u);
    s.finish();
    EXPECT_EQ(alloc_fail::live(), 0u);
}

}  // namespace
