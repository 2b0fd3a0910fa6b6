// Expansion counting, maximal expansion and the expansion listing, on small
// grammars of node types defined here, so that every answer a node can give
// (exact, partial, none, subtree, out of range) is under the test's control.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "help/help_private.h"
#include "support.h"

namespace {

// Node types of these grammars (rows of the table below).
enum : uint32_t {
    // The numbers are row indexes into kOps below, so the two must be changed together. This one
    // has to stay the library's own number, since a node of this type at the head of a list is
    // treated specially.
    kDynamic = PARSER_NODE_DYNAMIC,  // answers through the context's counts
    kWord = 2,                       // completes any prefix of its text
    kPlaceholder = 3,                // a possible match, nothing to complete
    kSubtree = 5,                    // matches inside its subtree
    kOdd = 6,                        // answers a match kind outside 1..4
    kMute = 7,                       // exact, but without a text
};

// node comes first so that a callback can cast the parser_node_t pointer it receives back to the
// whole record. Placeholder, mute and odd nodes are built from the same record, which is why
// word_help can read their text as well.
struct WordNode {
    parser_node_t node;
    const char *text;
};

// What the dynamic head answers, and how often it was asked.
struct DynamicAnswer {
    // This kind is what the callback stores in *match. For a dynamic head the count goes by the
    // three numbers below and not by the kind, while the listing uses the kind to decide whether
    // to print the help.
    int match = PARSER_MATCH_EXACT;
    int32_t exact = 0;
    int32_t possible = 0;
    int32_t no_match = 0;
    std::vector<const char *> candidates;
    int calls = 0;
};
// The callbacks receive no test object, so they find their answer through this global. SetUp
// points it at the fixture's dyn and TearDown clears it; dynamic_expand must only run between the
// two.
DynamicAnswer *dynamic_answer;

// Fills the parse column of the table. These tests walk lists directly and do not parse, so it
// just answers that nothing matched.
int no_parse(const char *, const parser_node_t *, parser_config_t *,
             parser_results_t *, int *match) {
    *match = PARSER_MATCH_NONE;
    return 0;
}

void no_cleanup(parser_result_t *, parser_config_t *) {}

// Compares as many characters as the word has. An empty word therefore fits every text, and a word
// longer than the text fails at the text's terminator: "shows" does not complete to "show".
const char *word_expand(const char *word, const parser_node_t *node,
                        parser_config_t *, int *match) {
    const char *text = reinterpret_cast<const WordNode *>(node)->text;
    if (strncmp(word, text, strlen(word)) != 0) {
        *match = PARSER_MATCH_NONE;
        return nullptr;
    }
    *match = PARSER_MATCH_EXACT;
    return text;
}

void word_help(const parser_node_t *node, parser_config_t *context) {
    parser_display_help_text(reinterpret_cast<const WordNode *>(node)->text, 0,
                             node->help, context);
}

void word_debug(const parser_node_t *node) {
    parser_printf("NODE: word %s\n",
                  reinterpret_cast<const WordNode *>(node)->text);
}

// Answers with the partial kind, which the walks count as a possible match, and offers no text
// that could shorten a common prefix.
const char *placeholder_expand(const char *, const parser_node_t *,
                               parser_config_t *, int *match) {
    *match = PARSER_MATCH_PARTIAL;
    return nullptr;
}

// This answer makes the walk go down into the node's subtree. The node itself adds no text and no
// count.
const char *subtree_expand(const char *, const parser_node_t *,
                           parser_config_t *, int *match) {
    *match = PARSER_MATCH_SUBTREE;
    return nullptr;
}

void subtree_help(const parser_node_t *, parser_config_t *) {}

// Reads the id through the subtree pointer, so a node whose subtree is null must not be traced.
// The test that sets one to null runs at debug level 0.
void subtree_debug(const parser_node_t *node) {
    parser_printf(
        "NODE: Subtree %d\n",
        reinterpret_cast<const parser_subtree_node_t *>(node)->subtree->id);
}

// Returns a text along with a kind outside the known ones, so a walk that looked at the text alone
// would wrongly take "odd" as a candidate.
const char *odd_expand(const char *, const parser_node_t *, parser_config_t *,
                       int *match) {
    *match = 7;
    return "odd";
}

const char *mute_expand(const char *, const parser_node_t *, parser_config_t *,
                        int *match) {
    *match = PARSER_MATCH_EXACT;
    return nullptr;
}

// Copies the prepared answer into the context. Candidate slots beyond those given keep their old
// content, so the possible count is what tells a reader how many are valid. The list given must
// fit into the context's array.
const char *dynamic_expand(const char *, const parser_node_t *,
                           parser_config_t *context, int *match) {
    DynamicAnswer &a = *dynamic_answer;
    a.calls++;
    context->dyn_exact = a.exact;
    context->dyn_possible = a.possible;
    context->dyn_no_match = a.no_match;
    for (size_t i = 0; i < a.candidates.size(); i++)
        context->dyn_candidates[i] = a.candidates[i];
    *match = a.match;
    return nullptr;
}

void dynamic_help(const parser_node_t *, parser_config_t *context) {
    parser_display_help_text("<interface>", 0, "An interface", context);
}

void quiet_debug(const parser_node_t *) { parser_printf("NODE: other\n"); }

// Rows stand in the order of the type numbers above, and the columns are parse, expand, help,
// debug and cleanup. Rows 0 and 4 are empty because no type here uses those numbers; they must
// stay so that the later rows keep their index.
const parser_node_ops_t kOps[] = {
    {},
    {no_parse, dynamic_expand, dynamic_help, quiet_debug, no_cleanup},
    {no_parse, word_expand, word_help, word_debug, no_cleanup},
    {no_parse, placeholder_expand, word_help, quiet_debug, no_cleanup},
    {},
    {no_parse, subtree_expand, subtree_help, subtree_debug, no_cleanup},
    {no_parse, odd_expand, word_help, quiet_debug, no_cleanup},
    {no_parse, mute_expand, word_help, quiet_debug, no_cleanup},
};

// Builds node lists for one test; the nodes live as long as the builder.
class Grammar {
public:
    // A list from nodes made by word(), placeholder(), subtree() ...
    const parser_node_t *list(std::vector<parser_node_t *> nodes) {
        // Written as i + 1 < size because size() - 1 would wrap around for an empty vector.
        // Linking overwrites alternative, so a node can belong to one list at a time.
        for (size_t i = 0; i + 1 < nodes.size(); i++)
            nodes[i]->alternative = nodes[i + 1];
        return nodes.empty() ? nullptr : nodes[0];
    }
    parser_node_t *word(const char *text, int32_t level = 0) {
        // Every node has its own allocation, so its address stays valid when the vector grows. The
        // lists and the tests hold plain pointers to these nodes.
        words_.push_back(std::make_unique<WordNode>());
        WordNode &w = *words_.back();
        // The text also serves as the help text, which is why the expected listings show each word
        // twice on its line.
        w.node = {kWord, nullptr, nullptr, text, level};
        w.text = text;
        return &w.node;
    }
    parser_node_t *placeholder(const char *syntax) {
        parser_node_t *n = word(syntax);
        n->type = kPlaceholder;
        return n;
    }
    parser_node_t *typed(uint32_t type, const char *syntax) {
        parser_node_t *n = word(syntax);
        n->type = type;
        return n;
    }
    // Leaves text null. That is harmless because the dynamic row of the table has its own help and
    // debug functions, which do not read it.
    parser_node_t *dynamic(int32_t level = 0) {
        words_.push_back(std::make_unique<WordNode>());
        WordNode &w = *words_.back();
        w.node = {kDynamic, nullptr, nullptr, "dynamic", level};
        return &w.node;
    }
    // A subtree node over `root`; root may be set later through records().
    parser_node_t *subtree(const parser_node_t *root, int32_t id = 7,
                           int32_t level = 0) {
        records_.push_back(std::make_unique<parser_subtree_t>());
        parser_subtree_t &r = *records_.back();
        r = {root, id};
        subtrees_.push_back(std::make_unique<parser_subtree_node_t>());
        parser_subtree_node_t &s = *subtrees_.back();
        s.node = {kSubtree, nullptr, nullptr, "", level};
        s.subtree = &r;
        // With the loop check off, a subtree that contains itself is stopped by the depth limit
        // alone, which the self-containing tests depend on.
        s.loop_check = 0;
        return &s.node;
    }
    // Gives access to the record of the subtree built last, so that its root can be set after the
    // node exists. A subtree that contains itself can only be closed this way.
    parser_subtree_t &last_record() { return *records_.back(); }

private:
    std::vector<std::unique_ptr<WordNode>> words_;
    std::vector<std::unique_ptr<parser_subtree_t>> records_;
    std::vector<std::unique_ptr<parser_subtree_node_t>> subtrees_;
};

class CompletionWalks : public ::testing::Test {
protected:
    void SetUp() override {
        // The walks are given their list directly, so the tree only supplies the operations table
        // and needs no root.
        tree.root = nullptr;
        tree.ops = kOps;
        t.ctx.tree = &tree;
        dynamic_answer = &dyn;
        parser_debug_level = 0;
    }
    void TearDown() override {
        parser_debug_level = 0;
        dynamic_answer = nullptr;
    }

    struct Counts {
        int no_match = -1, match = -1, possible = -1;
        const parser_node_t *single = nullptr;
    };
    Counts count(const char *word, const parser_node_t *list) {
        Counts c;
        // Nodes are expanded against the word in the context, not against the argument, so every
        // helper here sets both to the same word.
        t.ctx.word = word;
        c.single = parser_count_expansions(word, list, &t.ctx, &c.no_match,
                                           &c.match, &c.possible);
        return c;
    }
    // The maximal expansion, or "(null)" when there is none.
    std::string maximal(const char *word, const parser_node_t *list,
                        size_t size = 80) {
        // The buffer has one byte more than the size passed on, and all of it is filled with X.
        // The byte at index size acts as a guard: if it changes, the function wrote past the end.
        std::vector<char> buffer(size + 1, 'X');
        t.ctx.word = word;
        char *r =
            parser_expand_maximal(word, list, &t.ctx, buffer.data(), size);
        if (r == nullptr) {
            // Even without an expansion the buffer must hold an empty string, provided there is
            // room for the terminator. With size 0 the first byte is the guard itself and must be
            // untouched.
            EXPECT_EQ(buffer[0], size > 0 ? '\0' : 'X');
            return "(null)";
        }
        EXPECT_EQ(r, buffer.data());
        EXPECT_EQ(buffer[size], 'X') << "written beyond the buffer";
        return r;
    }
    int listing(const char *word, const parser_node_t *list,
                int include_partial) {
        t.ctx.word = word;
        return parser_display_expansions(word, list, &t.ctx, include_partial);
    }

    test::IoCapture io;
    test::Context t;
    parser_tree_t tree{};
    DynamicAnswer dyn;
    Grammar g;
};

/* ---- counting and maximal expansion over a list ---------------------- */

TEST_F(CompletionWalks, AmbiguousPrefixCountsEveryCandidateAndReturnsNone) {
    parser_node_t *show = g.word("show");
    const parser_node_t *l = g.list({show, g.word("shutdown")});
    Counts c = count("sh", l);
    EXPECT_EQ(c.match, 2);
    EXPECT_EQ(c.no_match, 0);
    EXPECT_EQ(c.possible, 0);
    EXPECT_EQ(c.single, nullptr);
    // The returned node is null because two nodes match, but expansion_match still remembers the
    // first of them.
    EXPECT_EQ(t.ctx.expansion_match, show);
    EXPECT_EQ(maximal("sh", l), "sh");

    c = count("sho", l);
    EXPECT_EQ(c.match, 1);
    EXPECT_EQ(c.no_match, 1);
    EXPECT_EQ(c.single, show);
    EXPECT_EQ(io.take(), "");
}

// The size includes the terminator. Of "interface", a size of 4 leaves "int"; a size of 1 has room
// for the terminator only, and that counts as no expansion, just like size 0.
TEST_F(CompletionWalks, MaximalExpansionIsTheCommonPrefixCutToTheBuffer) {
    const parser_node_t *l =
        g.list({g.word("interface"), g.word("interfaces")});
    EXPECT_EQ(maximal("int", l), "interface");
    EXPECT_EQ(maximal("int", l, 4), "int");
    EXPECT_EQ(maximal("int", l, 1), "(null)");
    EXPECT_EQ(maximal("int", l, 0), "(null)");
    EXPECT_EQ(maximal("x", l), "(null)");
}

// Equal texts are not merged: both nodes count, while their common prefix is the full word.
TEST_F(CompletionWalks, TwoCandidatesWithTheSameTextGiveTheWholeText) {
    const parser_node_t *l = g.list({g.word("clear"), g.word("clear")});
    EXPECT_EQ(maximal("c", l), "clear");
    EXPECT_EQ(count("c", l).match, 2);
}

TEST_F(CompletionWalks,
       PossibleMatchesNeitherCountAsMatchesNorShortenThePrefix) {
    const parser_node_t *l = g.list(
        {g.placeholder("<word>"), g.word("status"), g.placeholder("<n>")});
    Counts c = count("st", l);
    EXPECT_EQ(c.match, 1);
    EXPECT_EQ(c.possible, 2);
    EXPECT_EQ(c.no_match, 0);
    // Had the placeholders taken part in the common prefix, nothing would be left, since "<word>"
    // and "status" share no first character.
    EXPECT_EQ(maximal("st", l), "status");
}

// The empty text and "status" have only the empty prefix in common, and an empty result is
// reported as null. Taking "status" here would mean that the first candidate had been forgotten.
TEST_F(CompletionWalks, AnEmptyFirstCandidateIsAPrefixOfEveryLaterOne) {
    const parser_node_t *l = g.list({g.word(""), g.word("status")});
    EXPECT_EQ(maximal("", l), "(null)");
}

TEST_F(CompletionWalks, AnExactAnswerWithoutTextCountsButOffersNoText) {
    // The mute node adds one to the match count but has no text to compare, so the prefix is taken
    // from status alone. This differs from an empty text, which does shorten the prefix to
    // nothing.
    const parser_node_t *l = g.list({g.typed(kMute, "mute"), g.word("status")});
    EXPECT_EQ(count("s", l).match, 2);
    EXPECT_EQ(maximal("s", l), "status");
}

// Neither a count nor the prefix nor the listing takes notice of such a node, even when possible
// matches are asked for. The walk goes on to the next node, show.
TEST_F(CompletionWalks, AMatchKindOutsideTheFourIsCountedNowhere) {
    const parser_node_t *l = g.list({g.typed(kOdd, "odd"), g.word("show")});
    Counts c = count("s", l);
    EXPECT_EQ(c.match, 1);
    EXPECT_EQ(c.possible, 0);
    EXPECT_EQ(c.no_match, 0);
    EXPECT_EQ(maximal("s", l), "show");
    EXPECT_EQ(listing("s", l, 1), 1);
}

TEST_F(CompletionWalks, SubtreeNodesCountAsMembersOfTheListHoldingThem) {
    parser_node_t *status = g.word("status");
    parser_node_t *outer_status = g.word("stats");
    const parser_node_t *l =
        g.list({g.subtree(g.list({status, g.word("clear")})), outer_status});
    // The subtree's status and the outer stats both match, and clear gives the one no-match; the
    // subtree node itself is counted nowhere. The common prefix runs across both lists: status and
    // stats share "stat".
    Counts c = count("stat", l);
    EXPECT_EQ(c.match, 2);
    EXPECT_EQ(c.no_match, 1);
    // The first exact node in depth-first order, the subtree's own.
    EXPECT_EQ(t.ctx.expansion_match, status);
    EXPECT_EQ(maximal("stat", l), "stat");

    c = count("statu", l);
    EXPECT_EQ(c.match, 1);
    EXPECT_EQ(c.single, status);
    EXPECT_EQ(maximal("statu", l), "status");
}

TEST_F(CompletionWalks, AnEmptyOrAbsentSubtreeAddsNothing) {
    parser_node_t *sub = g.subtree(nullptr);
    const parser_node_t *l = g.list({sub, g.word("show")});
    EXPECT_EQ(count("s", l).match, 1);
    g.last_record().root = nullptr;
    // The first count ran with a record whose root is null. From here on the node has no record at
    // all, which the walks must treat in the same way.
    reinterpret_cast<parser_subtree_node_t *>(sub)->subtree = nullptr;
    Counts c = count("s", l);
    EXPECT_EQ(c.match, 1);
    EXPECT_EQ(c.no_match, 0);
    EXPECT_EQ(maximal("s", l), "show");
    EXPECT_EQ(listing("s", l, 0), 1);
}

TEST_F(CompletionWalks, NodesAboveTheContextsLevelAreInvisible) {
    parser_node_t *secret = g.word("secret", 15);
    parser_node_t *sub = g.subtree(g.list({g.word("session")}), 7, 15);
    const parser_node_t *l = g.list({secret, sub, g.word("show")});
    // At level 1 both secret and the whole subtree are skipped. They do not appear among the
    // no-matches either, so the counts do not reveal that they exist.
    t.ctx.level = 1;
    Counts c = count("s", l);
    EXPECT_EQ(c.match, 1);
    EXPECT_EQ(c.no_match, 0);
    EXPECT_EQ(c.possible, 0);
    EXPECT_EQ(maximal("s", l), "show");
    EXPECT_EQ(listing("s", l, 1), 1);
    EXPECT_EQ(io.take(), "\n    show                  show\n\n");

    t.ctx.word = "se";
    int kind = 0;
    EXPECT_EQ(parser_expand_node("se", secret, &t.ctx, &kind), nullptr);
    EXPECT_EQ(kind, PARSER_MATCH_NONE);

    t.ctx.level = 15;
    // At level 15 the word "se" fits secret and also session inside the subtree, which has become
    // visible along with its node.
    EXPECT_EQ(count("se", l).match, 2);
    EXPECT_STREQ(parser_expand_node("se", secret, &t.ctx, &kind), "secret");
    EXPECT_EQ(kind, PARSER_MATCH_EXACT);
}

// The two words are made to disagree. With "sh" in the context the node expands although the
// argument is "xyz"; with "x" in the context it refuses although the argument is the full keyword.
TEST_F(CompletionWalks, ExpandNodeUsesTheContextsWordNotItsArgument) {
    parser_node_t *show = g.word("show");
    t.ctx.word = "sh";
    int kind = 0;
    EXPECT_STREQ(parser_expand_node("xyz", show, &t.ctx, &kind), "show");
    EXPECT_EQ(kind, PARSER_MATCH_EXACT);
    t.ctx.word = "x";
    EXPECT_EQ(parser_expand_node("show", show, &t.ctx, &kind), nullptr);
    EXPECT_EQ(kind, PARSER_MATCH_NONE);
}

TEST_F(CompletionWalks, AnEmptyListHasNoCandidates) {
    Counts c = count("s", nullptr);
    EXPECT_EQ(c.match, 0);
    EXPECT_EQ(c.no_match, 0);
    EXPECT_EQ(c.possible, 0);
    EXPECT_EQ(c.single, nullptr);
    EXPECT_EQ(maximal("s", nullptr), "(null)");
}

/* ---- subtrees that contain themselves -------------------------------- */

// A subtree whose list holds the keyword status and the subtree itself.
class CompletionSelfContaining : public CompletionWalks {
protected:
    void SetUp() override {
        CompletionWalks::SetUp();
        parser_node_t *status = g.word("status");
        parser_node_t *self = g.subtree(nullptr);
        // Closes the loop: the subtree is created empty, and then its root becomes the list that
        // holds the subtree itself. Its last node is self, so each level ends by going one level
        // deeper.
        g.last_record().root = g.list({status, self});
        root = status;
    }
    const parser_node_t *root = nullptr;
};

TEST_F(CompletionSelfContaining, CountingEndsAtTheDepthLimit) {
    // Each of the 32 nested lists, the first included, counts status once;
    // the subtree met in the last one refuses the word.
    Counts c = count("st", root);
    EXPECT_EQ(c.match, engine_expansion_depth_limit);
    EXPECT_EQ(c.no_match, 1);
}

TEST_F(CompletionSelfContaining, MaximalExpansionEndsAtTheDepthLimit) {
    EXPECT_EQ(maximal("st", root), "status");
}

TEST_F(CompletionSelfContaining, ListingEndsAtTheDepthLimit) {
    // Repeated entries are not merged, so the same keyword is listed once for each nested list.
    EXPECT_EQ(listing("st", root, 0), engine_expansion_depth_limit);
    std::string out = io.take();
    size_t lines = 0;
    for (size_t p = out.find("status"); p != std::string::npos;
         p = out.find("status", p + 1))
        lines++;
    // Each line holds the word twice, as keyword and as help text, so 32 lines give 64
    // occurrences.
    EXPECT_EQ(lines, 2u * engine_expansion_depth_limit);
}

/* ---- dynamic heads ---------------------------------------------------- */

TEST_F(CompletionWalks, DynamicHeadAnswersForItsWholeList) {
    parser_node_t *head = g.dynamic();
    const parser_node_t *l = g.list({head, g.word("status")});
    dyn.exact = 2;
    dyn.possible = 3;
    dyn.no_match = 4;
    // A leftover count that the callback's answer must replace: the result has to be 2, not 9.
    t.ctx.dyn_exact = 9;
    Counts c = count("s", l);
    EXPECT_EQ(dyn.calls, 1);
    // The head's numbers stand for the entire list. The word status after it would match "s" but
    // is not asked, otherwise the count would be 3.
    EXPECT_EQ(c.match, 2);
    EXPECT_EQ(c.possible, 3);
    EXPECT_EQ(c.no_match, 4);
    EXPECT_EQ(c.single, nullptr);

    dyn.exact = 1;
    EXPECT_EQ(count("s", l).single, head);
}

// A single possible match without an exact one is as good as a match, so it is counted as both and
// the head is returned. With two possible ones this no longer holds, and expansion_match must be
// cleared from the earlier call.
TEST_F(CompletionWalks, DynamicHeadWithOnePossibleMatchCountsAsOneMatch) {
    parser_node_t *head = g.dynamic();
    dyn.exact = 0;
    dyn.possible = 1;
    Counts c = count("e", head);
    EXPECT_EQ(c.match, 1);
    EXPECT_EQ(c.possible, 1);
    EXPECT_EQ(c.single, head);
    EXPECT_EQ(t.ctx.expansion_match, head);

    dyn.possible = 2;
    c = count("e", head);
    EXPECT_EQ(c.match, 0);
    EXPECT_EQ(c.single, nullptr);
    EXPECT_EQ(t.ctx.expansion_match, nullptr);
}

TEST_F(CompletionWalks, DynamicHeadNegativeCountsCountAsNone) {
    parser_node_t *head = g.dynamic();
    dyn.exact = -1;
    dyn.possible = -5;
    dyn.no_match = -2;
    Counts c = count("e", head);
    EXPECT_EQ(c.match, 0);
    EXPECT_EQ(c.possible, 0);
    EXPECT_EQ(c.no_match, 0);
    // Puts a usable name in the first slot. Because the possible count left by the callback is
    // negative, the maximal expansion must not look at it.
    t.ctx.dyn_candidates[0] = "eth0";
    EXPECT_EQ(maximal("e", head), "(null)");
    EXPECT_EQ(listing("e", head, 0), 0);
}

struct DynamicPrefixCase {
    std::vector<const char *> candidates;
    size_t size;
    const char *expected;
};

class CompletionDynamicPrefix
    : public CompletionWalks,
      public ::testing::WithParamInterface<DynamicPrefixCase> {};

TEST_P(CompletionDynamicPrefix, IsTheCommonPrefixOfTheCandidatesTheHeadLeft) {
    const DynamicPrefixCase &p = GetParam();
    parser_node_t *head = g.dynamic();
    dyn.candidates = p.candidates;
    // The possible count covers every slot, including one that holds a null pointer. In the last
    // case of the table that is 3, so the walk has to step over the null to reach eth1.
    dyn.possible = static_cast<int32_t>(p.candidates.size());
    // Runs the callback, which puts the candidates into the context. The maximal expansion on the
    // next line only reads them from there.
    count("e", head);
    EXPECT_EQ(maximal("e", head, p.size), p.expected);
}

// The order of the candidates does not matter, as eth0 and eth01 show in both directions. One
// candidate gives its whole text, cut to four characters when the buffer has 5 bytes. Candidates
// without a common first character give null, and so does an empty list.
INSTANTIATE_TEST_SUITE_P(
    Candidates, CompletionDynamicPrefix,
    ::testing::Values(DynamicPrefixCase{{"eth0", "eth1"}, 80, "eth"},
                      DynamicPrefixCase{{"eth0", "eth01"}, 80, "eth0"},
                      DynamicPrefixCase{{"eth01", "eth0"}, 80, "eth0"},
                      DynamicPrefixCase{{"vlan10"}, 80, "vlan10"},
                      DynamicPrefixCase{{"vlan10"}, 5, "vlan"},
                      DynamicPrefixCase{{"eth0", "lo"}, 80, "(null)"},
                      DynamicPrefixCase{{}, 80, "(null)"},
                      DynamicPrefixCase{{"eth0", nullptr, "eth1"}, 80, "eth"}));

TEST_F(CompletionWalks, DynamicPrefixNeverReadsPastTheCandidateArray) {
    parser_node_t *head = g.dynamic();
    for (int i = 0; i < PARSER_MAX_CANDIDATES; i++)
        t.ctx.dyn_candidates[i] = "gig0";
    // Only the last slot differs. The result "gig" therefore proves that the whole array is read;
    // stopping one slot early would give "gig0".
    t.ctx.dyn_candidates[PARSER_MAX_CANDIDATES - 1] = "gig1";
    // Whatever the callback claims, the words after the array (the list of
    // generated subtrees) are never taken for candidates.
    t.ctx.dyn_possible = 100000;
    EXPECT_EQ(maximal("g", head), "gig");
}

TEST_F(CompletionWalks, PrivilegedDynamicHeadIsNoMatchEverywhere) {
    parser_node_t *head = g.dynamic(15);
    t.ctx.level = 1;
    dyn.exact = 1;
    dyn.possible = 2;
    dyn.candidates = {"eth0", "eth1"};
    // Writes candidates straight into the context, as if an earlier callback had left them, so
    // that a walk which skipped the level check would find something to show.
    for (size_t i = 0; i < dyn.candidates.size(); i++)
        t.ctx.dyn_candidates[i] = dyn.candidates[i];
    t.ctx.dyn_possible = 2;  // as a callback might have left them earlier

    Counts c = count("e", head);
    EXPECT_EQ(c.match, 0);
    EXPECT_EQ(c.possible, 0);
    EXPECT_EQ(c.no_match, 0);
    EXPECT_EQ(c.single, nullptr);
    EXPECT_EQ(maximal("e", head), "(null)");
    // The count above may have reset this number. Setting it again makes sure that the maximal
    // expansion checks the level itself and does not merely find no candidates.
    t.ctx.dyn_possible = 2;
    EXPECT_EQ(maximal("e", head), "(null)");
    EXPECT_EQ(listing("e", head, 0), 0);
    EXPECT_EQ(listing("e", head, 1), 0);
    EXPECT_EQ(dyn.calls, 0);
    EXPECT_EQ(io.take(), "");

    t.ctx.level = 15;
    EXPECT_EQ(count("e", head).single, head);
    EXPECT_EQ(maximal("e", head), "eth");
    // One call for both steps: the count asks the callback, and the maximal expansion uses what
    // that call left behind.
    EXPECT_EQ(dyn.calls, 1);
}

TEST_F(CompletionWalks, PrivilegedDynamicHeadTracesAsASecurityViolation) {
    parser_node_t *head = g.dynamic(15);
    parser_debug_level = 5;
    count("e", head);
    EXPECT_EQ(io.take(),
              "*** counting expansions:\n"
              "count_expansions: [security violation]\n"
              "count_expansions: result: 0 matches, 0 possible, 0 not\n");
}

// Only at the head of a list does a dynamic node speak for the entire list. Further down its match
// kind is used like any other node's, so it adds one match and its exact count of 5 is ignored.
TEST_F(CompletionWalks, ADynamicNodeFurtherDownIsAnOrdinaryNode) {
    const parser_node_t *l = g.list({g.word("show"), g.dynamic()});
    dyn.match = PARSER_MATCH_EXACT;
    dyn.exact = 5;
    Counts c = count("s", l);
    EXPECT_EQ(c.match, 2);
    EXPECT_EQ(listing("s", l, 0), 2);
}

/* ---- trace lines ------------------------------------------------------ */

TEST_F(CompletionWalks, CountingTraceAboveThreeIsTheSummaryOnly) {
    const parser_node_t *l = g.list({g.word("show"), g.placeholder("<w>")});
    parser_debug_level = 4;
    count("s", l);
    EXPECT_EQ(io.take(),
              "*** counting expansions:\n"
              "count_expansions: result: 1 matches, 1 possible, 0 not\n");
    parser_debug_level = 3;
    count("s", l);
    EXPECT_EQ(io.take(), "");
}

TEST_F(CompletionWalks, CountingTraceAboveFourShowsEveryNode) {
    parser_node_t *secret = g.word("secret", 15);
    const parser_node_t *l =
        g.list({g.word("show"), secret, g.word("clear"),
                g.subtree(g.list({g.placeholder("<w>")}), 12)});
    parser_debug_level = 5;
    count("s", l);
    // The hidden node leaves a line without its name and is missing from the totals. A subtree's
    // tag is printed without a line break, so the trace of its first node follows on the same
    // line, and the subtree's own debug line comes after its content.
    EXPECT_EQ(io.take(),
              "*** counting expansions:\n"
              "count_expansions: [matched] NODE: word show\n"
              "count_expansions: [security violation]\n"
              "count_expansions: [no match] NODE: word clear\n"
              "count_expansions: [subtree] "
              "count_expansions: [possible match] NODE: other\n"
              "NODE: Subtree 12\n"
              "count_expansions: result: 1 matches, 1 possible, 1 not\n");
}

TEST_F(CompletionWalks, MaximalTraceAboveFourShowsEveryNodeAndTheExpansion) {
    parser_node_t *secret = g.word("secret", 15);
    const parser_node_t *l =
        g.list({g.word("show"), secret, g.word("clear"),
                g.subtree(g.list({g.word("shutdown")}), 12)});
    parser_debug_level = 4;
    maximal("s", l);
    EXPECT_EQ(io.take(), "");
    parser_debug_level = 5;
    // The nested walk prints its own heading but goes on with the same expansion: show sets it to
    // "show", and shutdown inside the subtree then shortens it to "sh". The refused clear leaves
    // it alone.
    EXPECT_EQ(maximal("s", l), "sh");
    EXPECT_EQ(io.take(),
              "*** maximal expansions:\n"
              "maximal_expand: [matched] expansion = 'show'\n"
              "NODE: word show\n"
              "maximal_expand: [security violation]\n"
              "maximal_expand: [no match] NODE: word clear\n"
              "maximal_expand: [subtree] *** maximal expansions:\n"
              "maximal_expand: [matched] expansion = 'sh'\n"
              "NODE: word shutdown\n"
              "NODE: Subtree 12\n");
}

/* ---- the expansion listing ------------------------------------------- */

TEST_F(CompletionWalks, ListingOfANullListWritesNothing) {
    EXPECT_EQ(listing("s", nullptr, 1), 0);
    EXPECT_EQ(io.take(), "");
    // Help collecting must be off again even on this early way out, or later help text would be
    // gathered instead of printed.
    EXPECT_EQ(t.ctx.help_collecting, 0);
}

TEST_F(CompletionWalks, ListingShowsTheCompletingNodesSortedBetweenNewlines) {
    const parser_node_t *l = g.list(
        {g.word("show"), g.word("set"), g.word("clear"), g.word("shutdown")});
    EXPECT_EQ(listing("s", l, 0), 3);
    EXPECT_EQ(io.take(),
              "\n"
              "    set                   set\n"
              "    show                  show\n"
              "    shutdown              shutdown\n"
              "\n");
    // The collected lines are given up once printed: collecting is off and the list pointer is
    // null, so the next listing starts empty.
    EXPECT_EQ(t.ctx.help_collecting, 0);
    EXPECT_EQ(t.ctx.help_list, nullptr);
}

// The word "x" completes nothing, so without the request there is no output at all, not even the
// newlines. With it, both placeholders are shown in sorted order, and the return value counts
// them.
TEST_F(CompletionWalks, PossibleMatchesAreListedOnlyWhenAskedFor) {
    const parser_node_t *l =
        g.list({g.placeholder("<word>"), g.placeholder("<carriage return>"),
                g.word("quit")});
    EXPECT_EQ(listing("x", l, 0), 0);
    EXPECT_EQ(io.take(), "");
    EXPECT_EQ(listing("x", l, 1), 2);
    EXPECT_EQ(io.take(),
              "\n"
              "    <carriage return>     <carriage return>\n"
              "    <word>                <word>\n"
              "\n");
}

// The matching words come from three different depths, yet they are sorted together. The opening
// and closing newlines appear once for the block and not once for each subtree.
TEST_F(CompletionWalks, ListingMergesSubtreesIntoOneSortedBlockWithOneNewline) {
    const parser_node_t *inner =
        g.list({g.word("statistics"), g.subtree(g.list({g.word("status")}))});
    const parser_node_t *l =
        g.list({g.subtree(inner), g.word("stack"), g.word("clear")});
    EXPECT_EQ(listing("sta", l, 0), 3);
    EXPECT_EQ(io.take(),
              "\n"
              "    stack                 stack\n"
              "    statistics            statistics\n"
              "    status                status\n"
              "\n");
}

struct DynamicListingCase {
    int match;
    int include_partial;
    bool shown;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const DynamicListingCase &c, std::ostream *os) {
    *os << "match " << c.match << ", partial " << c.include_partial;
}

class CompletionDynamicListing
    : public CompletionWalks,
      public ::testing::WithParamInterface<DynamicListingCase> {};

// Whether the help is shown depends on the match kind, but the return value and the closing
// newline do not: both follow the possible count of 2, so a hidden help still leaves one newline.
// The word eth after the head is not listed, although it matches.
TEST_P(CompletionDynamicListing, ShowsTheHeadsHelpByItsMatchKind) {
    const DynamicListingCase &p = GetParam();
    const parser_node_t *l = g.list({g.dynamic(), g.word("eth")});
    dyn.match = p.match;
    dyn.possible = 2;
    EXPECT_EQ(listing("e", l, p.include_partial), 2);
    EXPECT_EQ(dyn.calls, 1);
    std::string help =
        p.shown ? "\n    <interface>           An interface\n" : "";
    EXPECT_EQ(io.take(), help + "\n");
}

// An exact answer is shown in both modes and a partial one only on request. The subtree kind is
// the odd one here: it is shown without the request and hidden with it.
INSTANTIATE_TEST_SUITE_P(
    MatchKinds, CompletionDynamicListing,
    ::testing::Values(DynamicListingCase{PARSER_MATCH_EXACT, 0, true},
                      DynamicListingCase{PARSER_MATCH_EXACT, 1, true},
                      DynamicListingCase{PARSER_MATCH_PARTIAL, 0, false},
                      DynamicListingCase{PARSER_MATCH_PARTIAL, 1, true},
                      DynamicListingCase{PARSER_MATCH_SUBTREE, 0, true},
                      DynamicListingCase{PARSER_MATCH_SUBTREE, 1, false},
                      DynamicListingCase{PARSER_MATCH_NONE, 0, false},
                      DynamicListingCase{PARSER_MATCH_NONE, 1, false}));

// The counterpart to the cases above: an exact answer prints the help, but with a possible count
// of 0 the listing returns 0 and leaves out the closing newline.
TEST_F(CompletionWalks,
       DynamicListingWithoutPossibleCountPrintsNoClosingNewline) {
    parser_node_t *head = g.dynamic();
    dyn.match = PARSER_MATCH_EXACT;
    dyn.possible = 0;
    EXPECT_EQ(listing("e", head, 0), 0);
    EXPECT_EQ(io.take(), "\n    <interface>           An interface\n");
}

}  // namespace
