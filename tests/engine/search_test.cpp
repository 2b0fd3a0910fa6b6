// The best-match search: counting, subtree descents with saved states and
// nested results blocks, breadcrumbs and loop checks, and its trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine_private.h"
#include "grammar_fixture.h"
#include "support.h"

namespace {

// A test node type in row 7: answers a fixed match kind, counts its probes
// and records its clean-ups.
struct ProbeNode {
    // The callbacks get a parser_node_t pointer and cast it back to ProbeNode, which works while
    // node is the first member.
    parser_node_t node;
    int match;
    const char *name;
};

// The engine's callbacks are plain functions with no object behind them, so what they record lives
// in globals. The Search constructor resets both, which keeps one test's probes out of the next
// one's counts.
int probes = 0;
std::vector<std::string> cleanups;

int probe_parse(const char *, const parser_node_t *node, parser_config_t *,
                parser_results_t *, int *match) {
    probes++;
    *match = reinterpret_cast<const ProbeNode *>(node)->match;
    // The return value is 1 whatever the kind, so the outcome of a probe rests on the kind stored
    // through match.
    return 1;
}
void probe_debug(const parser_node_t *node) {
    parser_printf("NODE: Probe %s\n",
                  reinterpret_cast<const ProbeNode *>(node)->name);
}
void probe_cleanup(parser_result_t *entry, parser_config_t *) {
    cleanups.push_back(reinterpret_cast<const ProbeNode *>(entry->node)->name);
}

// A row number in the operations table. It has nothing to do with the 7 in the breadcrumb traces
// below, which is the value type of a subtree.
constexpr uint32_t kProbe = 7;

// The grammar fixture's table with one row replaced. Row 7 is written after the copy loop, which
// would otherwise overwrite it, and the other rows let keyword, string and subtree nodes work
// beside the probes.
struct Ops {
    parser_node_ops_t rows[16];
    Ops() {
        for (int i = 0; i < 16; i++)
            rows[i] = fixture::kOps[i];
        rows[kProbe] = {probe_parse, nullptr, nullptr, probe_debug,
                        probe_cleanup};
    }
};
const Ops ops;
// The tree has no root node, because the tests hand the head of a list straight to the search; the
// context needs the tree for its operations table.
const parser_tree_t kProbeTree = {nullptr, ops.rows};

// Builds a keyword with no successor. The alternative is linked by address, so a list is declared
// from its last node to its first and its nodes must outlive the search.
parser_keyword_node_t keyword(const char *text,
                              const parser_node_t *alternative = nullptr) {
    return {
        {fixture::kKeyword, nullptr, alternative, "", 0}, text, 0, 1, {1}, 0};
}

// Builds a subtree node with no successor. The node points to the record that holds the inner list
// and the id; the loop check is off unless asked for.
parser_subtree_node_t subtree(const parser_subtree_t *record,
                              const parser_node_t *alternative = nullptr,
                              int loop_check = 0) {
    return {
        {fixture::kSubtree, nullptr, alternative, "", 0}, record, loop_check};
}

// A context in the middle of a parse: a top-level block, the probe tree.
class Search : public ::testing::Test {
protected:
    Search() {
        t.ctx.tree = &kProbeTree;
        t.ctx.results = &top;
        t.ctx.stack_depth = 0;
        // This word differs from the ones the tests search for, so a saved state that shows "w"
        // took it from the context and not from the search argument.
        t.ctx.word = "w";
        t.ctx.word_index = 0;
        probes = 0;
        cleanups.clear();
    }
    // Releases the nested blocks while the test's nodes still exist.
    void release() {
        // The clean-up leaves the count alone, so it is set to zero here; a second walk would
        // otherwise reach blocks that are already released.
        clean_up_results(&top, &t.ctx);
        top.count = 0;
    }
    // Clears the best match and the count, but not the state stack, the current block or the
    // breadcrumbs. A kept descent therefore outlasts the call, and the test has to rewind or
    // release it.
    int search(const char *word, const parser_node_t *list) {
        int count = 0;
        t.ctx.best_match = nullptr;
        find_best_match(word, list, &t.ctx, &count);
        return count;
    }

    test::IoCapture io;
    test::Context t;
    parser_results_t top{};
};

TEST_F(Search, PrefixesOfTwoKeywordsAreAmbiguousUntilOneRemains) {
    parser_keyword_node_t shutdown = keyword("shutdown");
    parser_keyword_node_t show = keyword("show", &shutdown.node);
    // "sh" begins both keywords and counts 2. "sho" no longer fits "shutdown", so one candidate
    // remains and becomes the best match.
    EXPECT_EQ(search("sh", &show.node), 2);
    EXPECT_EQ(search("sho", &show.node), 1);
    EXPECT_EQ(t.ctx.best_match, &show.node);
    EXPECT_EQ(search("show", &show.node), 1);
    EXPECT_EQ(t.ctx.best_match, &show.node);
    EXPECT_EQ(search("x", &show.node), 0);
    EXPECT_EQ(t.ctx.best_match, nullptr);
}

// "interface" is first met as a prefix of "interfaces", which counts 1. The exact keyword then
// replaces that candidate instead of adding to it, so the count stays 1 and not 2.
TEST_F(Search, ExactMatchAfterAPartialOneWins) {
    parser_keyword_node_t exact = keyword("interface");
    parser_keyword_node_t partial = keyword("interfaces", &exact.node);
    EXPECT_EQ(search("interface", &partial.node), 1);
    EXPECT_EQ(t.ctx.best_match, &exact.node);
}

TEST_F(Search, ExactMatchEndsTheWalkBeforeASubtree) {
    ProbeNode inner = {{kProbe, nullptr, nullptr, "", 0}, 1, "inner"};
    parser_subtree_t record = {&inner.node, 8};
    parser_subtree_node_t sub = subtree(&record);
    // The subtree is the alternative of the exact keyword. Had the walk gone on, the probe inside
    // would have been counted and a state, a block or an entry could remain.
    parser_keyword_node_t exact = keyword("go", &sub.node);
    EXPECT_EQ(search("go", &exact.node), 1);
    EXPECT_EQ(probes, 0);
    EXPECT_EQ(t.ctx.stack_depth, 0);
    EXPECT_EQ(top.count, 0u);
}

TEST_F(Search, NodeAboveTheContextsLevelIsNeverProbed) {
    // The last field of the node is the level it needs. Level 1 is below 3, so the node is passed
    // over without a call to its parse function; level 3 is enough, as equality admits it.
    ProbeNode high = {{kProbe, nullptr, nullptr, "", 3}, 1, "high"};
    t.ctx.level = 1;
    EXPECT_EQ(search("w", &high.node), 0);
    EXPECT_EQ(probes, 0);
    t.ctx.level = 3;
    EXPECT_EQ(search("w", &high.node), 1);
    EXPECT_EQ(probes, 1);
}

TEST_F(Search, MatchKindOutsideTheRangeIsNoMatch) {
    ProbeNode odd = {{kProbe, nullptr, nullptr, "", 0}, 9, "odd"};
    // The two probes are chained, so one search meets both kinds, 0 and 9, and neither may count
    // or become the best match.
    ProbeNode zero = {{kProbe, nullptr, &odd.node, "", 0}, 0, "zero"};
    EXPECT_EQ(search("w", &zero.node), 0);
    EXPECT_EQ(t.ctx.best_match, nullptr);
}

TEST_F(Search, SingleMatchInASubtreeKeepsTheDescent) {
    parser_keyword_node_t status = keyword("status");
    parser_subtree_t record = {&status.node, 33};
    parser_subtree_node_t sub = subtree(&record);
    // The descent saves the context's current node, so it is set here to give state.node a known
    // value.
    t.ctx.node = &sub.node;
    EXPECT_EQ(search("st", &sub.node), 1);
    EXPECT_EQ(t.ctx.best_match, &status.node);
    ASSERT_EQ(t.ctx.stack_depth, 1);
    const parser_state_t &state = t.ctx.stack[0];
    EXPECT_EQ(state.subtree, &sub.node);
    // The saved state remembers the block that was current before the descent. The entry added to
    // that block carries the subtree's id and points to the new block, which becomes the current
    // one.
    EXPECT_EQ(state.results, &top);
    EXPECT_EQ(state.node, &sub.node);
    ASSERT_EQ(top.count, 1u);
    EXPECT_EQ(top.entries[0].kind, uint32_t{PARSER_VALUE_SUBTREE});
    EXPECT_EQ(top.entries[0].value.u64, 33u);
    EXPECT_EQ(top.entries[0].node, &sub.node);
    EXPECT_EQ(t.ctx.results, top.entries[0].subtree);
    // The search finds "status" but stores no result for it, so the nested block is still empty.
    EXPECT_EQ(t.ctx.results->count, 0u);
    ASSERT_EQ(t.ctx.breadcrumbs->count, 1);
    EXPECT_EQ(t.ctx.breadcrumbs->crumbs[0].type, PARSER_VALUE_SUBTREE);
    EXPECT_EQ(t.ctx.breadcrumbs->crumbs[0].id, 33);

    // returning from the finished subtree keeps its block in the tree
    t.ctx.node = nullptr;
    t.ctx.word = "later";
    // Node and word were both overwritten just before. With 0 as the second argument the node
    // comes back from the saved state, but the word stays "later" and does not return to "w".
    EXPECT_EQ(restore_state(&t.ctx, 0), &sub.node);
    EXPECT_EQ(t.ctx.stack_depth, 0);
    EXPECT_EQ(t.ctx.results, &top);
    EXPECT_EQ(t.ctx.node, &sub.node);
    EXPECT_STREQ(t.ctx.word, "later");
    EXPECT_EQ(top.count, 1u);
    release();
}

TEST_F(Search, TwoMatchesInASubtreeUndoTheDescentAndCountTwice) {
    parser_keyword_node_t stats = keyword("stats");
    parser_keyword_node_t status = keyword("status", &stats.node);
    parser_subtree_t record = {&status.node, 33};
    parser_subtree_node_t sub = subtree(&record);
    // "sta" fits both inner keywords, so the subtree gives no single answer. Both matches go into
    // the outer count, and state, entry, current block and breadcrumb are all put back.
    EXPECT_EQ(search("sta", &sub.node), 2);
    EXPECT_EQ(t.ctx.stack_depth, 0);
    EXPECT_EQ(top.count, 0u);
    EXPECT_EQ(t.ctx.results, &top);
    EXPECT_EQ(t.ctx.breadcrumbs->count, 0);
}

// An exact match met after a kept descent of the same list takes the
// word: the descent is undone, so the result goes to the list's block.
TEST_F(Search, ExactMatchAfterAKeptDescentUndoesIt) {
    parser_keyword_node_t mtu = keyword("mtu");
    parser_subtree_t record = {&mtu.node, 41};
    parser_keyword_node_t mt = keyword("mt");
    // The subtree stands first in the list, so "mt" finds "mtu" inside it as a single partial
    // match and the descent is kept before the exact "mt" is reached. The count must then be 1,
    // not 2.
    parser_subtree_node_t sub = subtree(&record, &mt.node);
    EXPECT_EQ(search("mt", &sub.node), 1);
    EXPECT_EQ(t.ctx.best_match, &mt.node);
    EXPECT_EQ(t.ctx.stack_depth, 0);
    EXPECT_EQ(t.ctx.results, &top);
    EXPECT_EQ(top.count, 0u);
    EXPECT_EQ(t.ctx.breadcrumbs->count, 0);
}

// In a line: the undone option is not used up, and the exact keyword's
// entry is a top-level one.
extern const parser_subtree_node_t opt;
const parser_end_of_line_node_t opt_eol = fixture::end_of_line("opt");
// After "mt" the line goes back to the list that starts at opt, while opt's alternative is this
// keyword. That cycle is why opt is declared ahead of its definition.
const parser_keyword_node_t opt_mt = {
    {fixture::kKeyword, &opt.node, &opt_eol.node, "", 0}, "mt", 0, 1, {2}, 0};
const parser_keyword_node_t opt_mtu = {
    {fixture::kKeyword, nullptr, nullptr, "", 0}, "mtu", 0, 1, {1}, 0};
const parser_subtree_t opt_tree = {&opt_mtu.node, 41};
// Its successor is itself, so the options may follow in any order, and the loop check lets a line
// enter id 41 once.
const parser_subtree_node_t opt = {
    {fixture::kSubtree, &opt.node, &opt_mt.node, "", 0}, &opt_tree, 1};
const parser_tree_t kOpt = {&opt.node, fixture::kOps};

TEST(SearchInALine, ExactMatchBesideAKeptOptionLeavesTheOptionUnused) {
    test::IoCapture io;
    test::Context t;
    t.ctx.tree = &kOpt;
    // The list of actions is shared between tests, so it is emptied for the size check to count
    // this line alone.
    fixture::actions().clear();
    EXPECT_EQ(parser_parse_string("mt mtu", &t.ctx, 0), PARSER_SUCCESS);
    ASSERT_EQ(fixture::actions().size(), 1u);
    // K2 is the value of "mt" at the top level, and T41{K1} is the subtree with the value of "mtu"
    // inside. "mtu" can still enter id 41 because the undone descent took its breadcrumb with it.
    EXPECT_EQ(fixture::actions()[0], "opt: K2 T41{K1}");
    // Here the first "mtu" really enters id 41, so the loop check refuses the second, and no other
    // node in the list takes the word.
    EXPECT_EQ(parser_parse_string("mtu mtu", &t.ctx, 0), PARSER_SYNTAX_ERROR);
}

// Undoing a descent undoes the descents kept inside it as well.
TEST_F(Search, UndoneDescentTakesItsKeptInnerDescentsAlong) {
    parser_keyword_node_t abc = keyword("abc");
    parser_subtree_t inner_record = {&abc.node, 2};
    parser_keyword_node_t abd = keyword("abd");
    parser_subtree_node_t inner = subtree(&inner_record, &abd.node);
    parser_subtree_t outer_record = {&inner.node, 1};
    parser_subtree_node_t outer = subtree(&outer_record);
    // The walk enters outer and then inner, where "abc" is the one match and the descent is kept.
    // "abd", beside inner, is the second match, so neither level may leave a state, an entry or a
    // breadcrumb behind.
    EXPECT_EQ(search("ab", &outer.node), 2);
    EXPECT_EQ(t.ctx.stack_depth, 0);
    EXPECT_EQ(t.ctx.results, &top);
    EXPECT_EQ(top.count, 0u);
    EXPECT_EQ(t.ctx.breadcrumbs->count, 0);
}

// Subtrees nested n deep, each holding the next; the innermost holds x.
struct Chain {
    // Both vectors get their full size first, since records and nodes point at one another's
    // elements and a later resize would leave those pointers dangling. They also point into this
    // very object, so a copy would still refer to the original. The depth must be at least 1 for
    // head() to have a node.
    explicit Chain(int depth) : records(depth), nodes(depth) {
        leaf = keyword("x");
        for (int i = depth - 1; i >= 0; i--) {
            // The last record holds the keyword, the others the next node. Ids count from the
            // outside: for depth 4 they run from 100 for the head to 103 for the innermost.
            records[i] = {i + 1 < depth ? &nodes[i + 1].node : &leaf.node,
                          100 + i};
            nodes[i] = subtree(&records[i]);
        }
    }
    const parser_node_t *head() const { return &nodes[0].node; }
    parser_keyword_node_t leaf;
    std::vector<parser_subtree_t> records;
    std::vector<parser_subtree_node_t> nodes;
};

TEST_F(Search, TenNestedDescentsFitTheStack) {
    Chain chain(10);
    EXPECT_EQ(search("x", chain.head()), 1);
    // Ten is the full depth of the state stack, reached without a message; the next test goes one
    // deeper.
    EXPECT_EQ(t.ctx.stack_depth, 10);
    EXPECT_EQ(t.ctx.breadcrumbs->count, 10);
    EXPECT_EQ(io.take(), "");
    release();
}

// The blocks of kept nested descents, whether tried in place and moved
// once kept (quiet) or taken from the heap at once (traced), form the same
// tree: each state's block is its parent's, each entry names the next
// block, the deepest block is current.
TEST_F(Search, KeptNestedDescentsLinkAlikeOnTheQuietAndTracedPaths) {
    Chain chain(4);
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        parser_debug_level = level;
        EXPECT_EQ(search("x", chain.head()), 1);
        // Tracing is switched off before the assertions, because a failed ASSERT leaves the
        // function at once and would keep it on for later tests.
        parser_debug_level = 0;
        ASSERT_EQ(t.ctx.stack_depth, 4);
        const parser_results_t *block = &top;
        for (int d = 0; d < 4; d++) {
            // Follows the chain from the top block: state d must name the block reached after d
            // steps, and that block's one entry leads to the next. After four steps block is the
            // deepest one.
            EXPECT_EQ(t.ctx.stack[d].results, block) << d;
            ASSERT_EQ(block->count, 1u) << d;
            EXPECT_EQ(block->entries[0].node, &chain.nodes[d].node);
            EXPECT_EQ(block->entries[0].value.u64, uint64_t(100 + d));
            block = block->entries[0].subtree;
            ASSERT_NE(block, nullptr);
        }
        EXPECT_EQ(t.ctx.results, block);
        EXPECT_EQ(block->count, 0u);
        // Every kept block is zero-filled beyond its entries.
        const auto *bytes =
            reinterpret_cast<const unsigned char *>(&block->entries[1]);
        // Covers 19 entries from entries[1] of the deepest block, so a block must have room for at
        // least 20.
        EXPECT_EQ(std::count(bytes, bytes + sizeof(parser_result_t) * 19, 0),
                  static_cast<long>(sizeof(parser_result_t) * 19));
        io.take();
        // Rewinds by hand what the search kept, so that the second pass starts like the first. The
        // nested blocks still hang from top's entry, and release() frees them from there.
        t.ctx.stack_depth = 0;
        t.ctx.results = &top;
        t.ctx.breadcrumbs->count = 0;
        release();  // the sanitizer build sees every block released
    }
}

TEST_F(Search, EleventhNestedDescentIsRefused) {
    Chain chain(11);
    // "x" lies behind the eleventh subtree, so refusing that one leaves nothing to match. The ten
    // descents around it then end without a match and are undone.
    EXPECT_EQ(search("x", chain.head()), 0);
    EXPECT_EQ(io.take(), "XXX Little memory remains.  Subtree parse failed\n");
    EXPECT_EQ(t.ctx.stack_depth, 0);
    EXPECT_EQ(top.count, 0u);
    EXPECT_EQ(t.ctx.results, &top);
}

TEST_F(Search, DescentIntoAFullBlockStopsWithResultsMemoryFull) {
    parser_keyword_node_t in = keyword("in");
    parser_subtree_t record = {&in.node, 4};
    parser_keyword_node_t after = keyword("in");
    parser_subtree_node_t sub = subtree(&record, &after.node);
    ProbeNode filler = {{kProbe, nullptr, nullptr, "", 0}, 3, "filler"};
    // Clean-up goes through the node of an entry, so the fillers need a real one before release()
    // walks the full block.
    for (auto &e : top.entries)
        e.node = &filler.node;
    top.count = PARSER_MAX_RESULTS;
    // Starts from a different error, so that the check below proves the search itself set the
    // status.
    t.ctx.status = PARSER_SYNTAX_ERROR;
    search("in", &sub.node);
    EXPECT_EQ(t.ctx.status, PARSER_RESULT_ERROR);
    EXPECT_STREQ(t.ctx.error_text, "Results memory is full.");
    // The count is unchanged: no entry was added and no nested block was attached to the full one.
    EXPECT_EQ(top.count, uint32_t{PARSER_MAX_RESULTS});
    EXPECT_EQ(t.ctx.stack_depth, 0);
    release();
}

TEST_F(Search, CleanUpRunsEveryEntryInOrderAndReleasesNestedBlocks) {
    ProbeNode a = {{kProbe, nullptr, nullptr, "", 0}, 3, "a"};
    ProbeNode b = {{kProbe, nullptr, nullptr, "", 0}, 3, "b"};
    ProbeNode c = {{kProbe, nullptr, nullptr, "", 0}, 3, "c"};
    parser_subtree_t record = {nullptr, 1};
    parser_subtree_node_t sub = subtree(&record);
    // Nested blocks come from the heap because clean_up_results releases them; top belongs to the
    // fixture and is not released.
    auto *inner = static_cast<parser_results_t *>(calloc(1, sizeof top));
    auto *innermost = static_cast<parser_results_t *>(calloc(1, sizeof top));
    innermost->entries[0].node = &c.node;
    innermost->count = 1;
    inner->entries[0] = {PARSER_VALUE_SUBTREE, {1}, &sub.node, innermost};
    inner->entries[1].node = &b.node;
    inner->count = 2;
    top.entries[0].node = &a.node;
    top.entries[1] = {PARSER_VALUE_SUBTREE, {1}, &sub.node, inner};
    top.count = 2;
    clean_up_results(&top, &t.ctx);
    // The walk goes depth first. "a" is top's first entry; the second leads to inner, whose first
    // entry leads on to innermost with "c"; "b" follows when the walk is back in inner.
    EXPECT_EQ(cleanups, (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(top.count, 2u);  // the count is the caller's
    top.count = 0;
}

TEST_F(Search, TraceOfTheWalk) {
    parser_node_t word = {fixture::kString, nullptr, nullptr, "", 0};
    parser_keyword_node_t set = keyword("set", &word);
    parser_keyword_node_t show = keyword("show", &set.node);
    parser_debug_level = 5;
    // "show" does not fit "se", "set" does, and the string node takes the word as a possible match
    // too, which makes 2.
    EXPECT_EQ(search("se", &show.node), 2);
    parser_debug_level = 0;
    char expected[512];
    snprintf(expected, sizeof expected,
             "*** finding best match:  node = %p, word = 'se'\n"
             "[no match] %p NODE: Keyword show\n"
             "[possible match] %p NODE: Keyword set\n"
             "[possible match] %p NODE: String\n",
             static_cast<void *>(&show.node), static_cast<void *>(&show.node),
             static_cast<void *>(&set.node), static_cast<void *>(&word));
    EXPECT_EQ(io.take(), expected);
}

TEST_F(Search, TraceOfAKeptDescentAndItsReturn) {
    parser_keyword_node_t status = keyword("status");
    parser_subtree_t record = {&status.node, 33};
    parser_subtree_node_t sub = subtree(&record);
    // Makes the saved node and the entered subtree the same address, so list can stand for both in
    // the expected text.
    t.ctx.node = &sub.node;
    parser_debug_level = 9;
    EXPECT_EQ(search("status", &sub.node), 1);
    restore_state(&t.ctx, 0);
    parser_debug_level = 0;
    void *list = static_cast<void *>(&sub.node);
    char expected[2048];
    // The breadcrumb line comes after the inner match, since a crumb is recorded once the descent
    // is kept. It follows "[matched]" on the same line because that trace prints neither the node
    // nor a line end here. The states show "w", the context's word, not "status".
    snprintf(expected, sizeof expected,
             "*** finding best match:  node = %p, word = 'status'\n"
             "[subtree] %p NODE: Subtree 33\n"
             "    saving state[0]: node = %p, subtree %p,\n"
             "                     result = %p, index = 0, word = w\n"
             "*** finding best match:  node = %p, word = 'status'\n"
             "[matched] %p "
             "*** adding breadcrumb (7,33)\n"
             "    restoring state[0]: node = %p, subtree %p,\n"
             "                        result = %p, index = 0, word = w\n",
             list, list, list, list, static_cast<void *>(&top),
             static_cast<void *>(&status.node),
             static_cast<void *>(&status.node), list, list,
             static_cast<void *>(&top));
    EXPECT_EQ(io.take(), expected);
    release();
}

TEST(SubtreeNode, LoopCheckRefusesAnIdTheLineHasEntered) {
    test::IoCapture io;
    test::Context t;
    t.ctx.tree = &fixture::kRouter;
    // The list is null because these calls stop at the node's own answer and do not enter the
    // subtree; the id is what counts.
    parser_subtree_t record = {nullptr, 41};
    parser_subtree_node_t checked = subtree(&record, nullptr, 1);
    parser_subtree_t same_id = {nullptr, 41};
    parser_subtree_node_t sibling = subtree(&same_id, nullptr, 1);
    parser_subtree_node_t unchecked = subtree(&record, nullptr, 0);
    // Asks the parse and the expand function about the same node and requires one answer from
    // both, so the loop check cannot differ between them. Parse returns 1 just when the answer is
    // a subtree match.
    auto answers = [&](const parser_subtree_node_t &n) {
        int parse_match = 0;
        int accepted = parser_sub_parse_subtree("w", &n.node, &t.ctx, nullptr,
                                                &parse_match);
        int expand_match = 0;
        EXPECT_EQ(
            parser_sub_expand_subtree("w", &n.node, &t.ctx, &expand_match),
            nullptr);
        EXPECT_EQ(parse_match, expand_match);
        EXPECT_EQ(accepted, parse_match == PARSER_MATCH_SUBTREE ? 1 : 0);
        return parse_match;
    };
    EXPECT_EQ(answers(checked), PARSER_MATCH_SUBTREE);
    t.ctx.breadcrumb_store.count = 1;
    t.ctx.breadcrumb_store.crumbs[0] = {PARSER_VALUE_SUBTREE, 41};
    EXPECT_EQ(answers(checked), PARSER_MATCH_NONE);
    // The sibling has its own node and record but the same id 41, so the refusal rests on the id
    // and not on the address.
    EXPECT_EQ(answers(sibling), PARSER_MATCH_NONE);
    EXPECT_EQ(answers(unchecked), PARSER_MATCH_SUBTREE);
    // Type and id must both agree: a crumb (3,41) does not block subtree 41.
    t.ctx.breadcrumb_store.crumbs[0] = {3, 41};  // another type
    EXPECT_EQ(answers(checked), PARSER_MATCH_SUBTREE);
    parser_sub_display_debug_subtree(&checked.node);
    EXPECT_EQ(io.take(), "NODE: Subtree 41\n");
}

TEST(SubtreeNode, BreadcrumbLookupTrace) {
    test::IoCapture io;
    test::Context t;
    // A count below zero must behave like an empty record: the lookup traces its question and
    // answers 0.
    t.ctx.breadcrumb_store.count = -1;
    parser_debug_level = 1;
    EXPECT_EQ(check_breadcrumb(&t.ctx, 7, 5), 0);
    parser_debug_level = 0;
    EXPECT_EQ(io.take(), "*** check for breadcrumb (7,5)\n");
}

// A grammar for breadcrumb room: g and h open groups that the line stays
// in (so that no one block fills up), x is an unchecked subtree and y a
// loop-checked one; the options loop through the list x, h, y, end of line.
extern const parser_subtree_node_t crumb_x;
const parser_end_of_line_node_t crumb_eol = fixture::end_of_line("crumbs");
const parser_keyword_node_t crumb_y_kw = {
    {fixture::kKeyword, nullptr, nullptr, "", 0}, "y", 0, 0, {0}, 0};
const parser_subtree_t crumb_y_tree = {&crumb_y_kw.node, 77};
const parser_subtree_node_t crumb_y = {
    {fixture::kSubtree, &crumb_x.node, &crumb_eol.node, "", 0},
    &crumb_y_tree,
    1};
// The successor of the keyword lies in the option list, so the line carries on inside this group
// with a new results block. The x and y keywords have no successor; their subtrees finish and the
// line returns to the level outside.
const parser_keyword_node_t crumb_h_kw = {
    {fixture::kKeyword, &crumb_x.node, nullptr, "", 0}, "h", 0, 0, {0}, 0};
const parser_subtree_t crumb_h_tree = {&crumb_h_kw.node, 10};
const parser_subtree_node_t crumb_h = {
    {fixture::kSubtree, nullptr, &crumb_y.node, "", 0}, &crumb_h_tree, 0};
const parser_keyword_node_t crumb_x_kw = {
    {fixture::kKeyword, nullptr, nullptr, "", 0}, "x", 0, 0, {0}, 0};
const parser_subtree_t crumb_x_tree = {&crumb_x_kw.node, 9};
// Leads back to itself with the loop check off, so "x" can repeat and leaves one breadcrumb each
// time.
const parser_subtree_node_t crumb_x = {
    {fixture::kSubtree, &crumb_x.node, &crumb_h.node, "", 0}, &crumb_x_tree, 0};
const parser_keyword_node_t crumb_g_kw = {
    {fixture::kKeyword, &crumb_x.node, nullptr, "", 0}, "g", 0, 0, {0}, 0};
const parser_subtree_t crumb_g_tree = {&crumb_g_kw.node, 8};
const parser_subtree_node_t crumb_g = {
    {fixture::kSubtree, nullptr, nullptr, "", 0}, &crumb_g_tree, 0};
const parser_tree_t kCrumbs = {&crumb_g.node, fixture::kOps};

std::string words(const char *word, int n) {
    std::string line;
    for (int i = 0; i < n; i++)
        line += std::string(word) + " ";
    return line;
}

TEST(SubtreeNode, FullBreadcrumbRecordLeavesLaterSubtreesEnterable) {
    test::IoCapture io;
    test::Context t;
    t.ctx.tree = &kCrumbs;
    EXPECT_EQ(parser_parse_string("g y y", &t.ctx, 0), PARSER_SYNTAX_ERROR);
    // Words count from 0, so 2 is the second "y", refused because id 77 is already in the record.
    EXPECT_EQ(t.ctx.stop_index, 2);
    // g, nine x, h, nine x: twenty crumbs
    std::string line = "g " + words("x", 9) + "h " + words("x", 9);
    // With the record full, the first "y" cannot leave its crumb (7,77). The second one's loop
    // check finds nothing, so the pair refused above is accepted here and the count stays at 20.
    EXPECT_EQ(parser_parse_string((line + "y y").c_str(), &t.ctx, 0),
              PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.breadcrumbs->count, 20);
    // Drops the output so far, so that the searches below see the trace of the next parse alone.
    io.take();
    parser_debug_level = 1;
    EXPECT_EQ(parser_parse_string((line + "y").c_str(), &t.ctx, 1),
              PARSER_INCOMPLETE);
    parser_debug_level = 0;
    std::string out = io.take();
    EXPECT_NE(out.find("*** adding breadcrumb (7,9)\n"), std::string::npos);
    EXPECT_NE(out.find("*** check for breadcrumb (7,77)\n"), std::string::npos);
    EXPECT_NE(out.find("*** no room for more breadcrumbs\n"),
              std::string::npos);
}

}  // namespace
