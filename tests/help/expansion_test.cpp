// Completion and listing after a real match-only parse: on the shared
// router grammar (levels, hidden and case-insensitive keywords, nested and
// loop-checked subtrees), on a generated subtree and on a dynamic level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "grammar_fixture.h"
#include "help/help_private.h"
#include "support.h"

namespace {

// Collects what one completion yields. The three counts start at -1, a number no test here
// expects, so a count that parser_count_expansions left unwritten would fail its comparison
// instead of passing as 0.
struct Completion {
    int no_match = -1, match = -1, possible = -1;
    const parser_node_t *single = nullptr;
    std::string text;    // the single node's completion, or ""
    std::string prefix;  // the maximal expansion, or "(null)"
};

// Each test starts from a real match-only parse. The parse leaves the unmatched last word in
// t.ctx.word and the list where matching stopped in t.ctx.stop_level, and both are handed straight
// back to the expansion functions. A list built by hand would skip that hand-over.
class CompletionAfterParse : public ::testing::Test {
protected:
    void SetUp() override {
        // Derived fixtures that override SetUp do not call this one: they install their own tree
        // and do not clear actions().
        t.ctx.tree = &fixture::kRouter;
        fixture::actions().clear();  // whatever earlier tests recorded
    }

    // Matches every word of the line but the last, as the editor does, then
    // counts and expands the last word where the parse stopped.
    Completion complete(const char *line) {
        Completion c;
        EXPECT_EQ(parser_convert_to_words(line, &t.ctx), PARSER_SUCCESS);
        // The last word is held back from the parse. For "show c", word_count is 2, so one word is
        // matched and the walk starts in the list below show with the word "c". For "sh" no word
        // is matched and the walk starts at the root list.
        parser_parse_words(&t.ctx, 1, t.ctx.word_count - 1);
        // The count has to come before the maximal expansion. On a dynamic level it is the count
        // that calls the expand callback, and parser_expand_maximal then reads the candidates the
        // callback left in the context.
        c.single = parser_count_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx,
                                           &c.no_match, &c.match, &c.possible);
        // A node comes back only when there is exactly one match; possible matches do not prevent
        // it. "show interfaces b" returns brief although two possible matches stand beside it.
        if (c.single != nullptr) {
            int kind = 0;
            const char *text =
                parser_expand_node(t.ctx.word, c.single, &t.ctx, &kind);
            EXPECT_EQ(kind, PARSER_MATCH_EXACT);
            c.text = text != nullptr ? text : "(null)";
        }
        // The prefix is written into this local buffer, so it is copied into c.prefix before the
        // function returns.
        char buffer[80];
        const char *prefix = parser_expand_maximal(
            t.ctx.word, t.ctx.stop_level, &t.ctx, buffer, sizeof buffer);
        c.prefix = prefix != nullptr ? prefix : "(null)";
        return c;
    }
    // The listing of the last word of the line after the same parse.
    std::string list(const char *line, int include_partial, int *count) {
        EXPECT_EQ(parser_convert_to_words(line, &t.ctx), PARSER_SUCCESS);
        parser_parse_words(&t.ctx, 1, t.ctx.word_count - 1);
        // Empties the capture, so that the text returned below is the listing alone and not
        // anything the parse printed.
        io.take();
        *count = parser_display_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx,
                                           include_partial);
        return io.take();
    }

    test::IoCapture io;
    test::Context t;
};

// One row of the table below. An empty text means that no single node matched, while "(null)" as
// the prefix means that there was no maximal expansion at all. The no-match count is not part of a
// row.
struct CompletionCase {
    const char *line;
    int32_t level;
    int match;
    int possible;
    const char *text;
    const char *prefix;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const CompletionCase &c, std::ostream *os) {
    *os << c.line << " at level " << c.level;
}

class RouterCompletion : public CompletionAfterParse,
                         public ::testing::WithParamInterface<CompletionCase> {
};

TEST_P(RouterCompletion, CountsAndExpandsTheLastWord) {
    const CompletionCase &p = GetParam();
    // The level is set before the parse, because the parse and the walks after it both read it
    // from the context.
    t.ctx.level = p.level;
    Completion c = complete(p.line);
    EXPECT_EQ(c.match, p.match);
    EXPECT_EQ(c.possible, p.possible);
    EXPECT_EQ(c.text, p.text);
    EXPECT_EQ(c.prefix, p.prefix);
    // A match-only parse must not run an end-of-line action, and neither may the walks, so nothing
    // has been recorded. The next check holds them to printing nothing either.
    EXPECT_EQ(fixture::actions().size(), 0u);
    EXPECT_EQ(io.take(), "");
}

// With "sh" at level 15 both show and shutdown match, so there is no single text and the common
// prefix is the word itself; at level 0 shutdown drops out and show is completed whole. In "show
// interfaces x", brief refuses the word, which leaves the free word and the end of the line as the
// two possible matches. "set logging o" begins both on and off and counts as no match, while "of"
// leaves just off.
INSTANTIATE_TEST_SUITE_P(
    RouterGrammar, RouterCompletion,
    ::testing::Values(
        // shutdown needs level 15
        CompletionCase{"sh", 0, 1, 0, "show", "show"},
        CompletionCase{"sh", 15, 2, 0, "", "sh"},
        CompletionCase{"shu", 15, 1, 0, "shutdown", "shutdown"},
        // the unchecked subtree of show lists its keywords as show's own
        CompletionCase{"show c", 0, 1, 0, "clock", "clock"},
        CompletionCase{"show u", 0, 1, 0, "users", "users"},
        CompletionCase{"show v", 0, 1, 0, "version", "version"},
        // brief beside a free word and the end of the line
        CompletionCase{"show interfaces b", 0, 1, 2, "brief", "brief"},
        CompletionCase{"show interfaces x", 0, 0, 2, "", "(null)"},
        // hidden keywords are never offered; EXIT ignores case
        CompletionCase{"debug", 0, 0, 0, "", "(null)"},
        CompletionCase{"EX", 0, 1, 0, "exit", "exit"},
        CompletionCase{"set l", 0, 1, 0, "logging", "logging"},
        CompletionCase{"set logging o", 0, 0, 0, "", "(null)"},
        CompletionCase{"set logging of", 0, 1, 0, "off", "off"},
        // options used once are refused by their loop check; the end of
        // the line is always possible among the options
        CompletionCase{"interface eth0 m", 0, 1, 1, "mtu", "mtu"},
        CompletionCase{"interface eth0 mtu 1500 m", 0, 0, 1, "", "(null)"},
        CompletionCase{"interface eth0 mtu 1500 d", 0, 1, 1, "description",
                       "description"},
        CompletionCase{"interface eth0 state u", 0, 1, 0, "up", "up"},
        CompletionCase{"interface eth0 state up s", 0, 0, 1, "", "(null)"}));

// In the tree the order is show, set, shutdown, so the expected text also proves the sorting.
// Going back to level 0 removes shutdown from both the text and the returned count.
TEST_F(CompletionAfterParse, ListsTheKeywordsOfAnAmbiguousWordSorted) {
    t.ctx.level = 15;
    int count = 0;
    EXPECT_EQ(list("s", 0, &count),
              "\n"
              "    set                   Set a parameter\n"
              "    show                  Show system state\n"
              "    shutdown              Stop the system\n"
              "\n");
    EXPECT_EQ(count, 3);
    t.ctx.level = 0;
    EXPECT_EQ(list("s", 0, &count),
              "\n"
              "    set                   Set a parameter\n"
              "    show                  Show system state\n"
              "\n");
    EXPECT_EQ(count, 2);
}

TEST_F(CompletionAfterParse, ListsSubtreeKeywordsInTheSameBlock) {
    int count = 0;
    // version beside clock and users from the unchecked subtree
    t.ctx.level = 0;
    EXPECT_EQ(parser_convert_to_words("show x", &t.ctx), PARSER_SUCCESS);
    parser_parse_words(&t.ctx, 1, t.ctx.word_count - 1);
    // The context's word has to be emptied too, because nodes are expanded against it and not
    // against the word passed as an argument.
    t.ctx.word = "";
    io.take();
    count = parser_display_expansions("", t.ctx.stop_level, &t.ctx, 0);
    EXPECT_EQ(io.take(),
              "\n"
              "    clock                 System clock\n"
              "    interfaces            Interface status\n"
              "    users                 Logged-in users\n"
              "    version               Software version\n"
              "\n");
    // Two keywords come from show's own list, interfaces and version, and two from subtree 30,
    // clock and users. The subtree node itself adds neither a line nor a count.
    EXPECT_EQ(count, 4);
}

// The last argument of list() decides whether possible matches are shown. Without it "b" lists
// brief alone; with it the free word and the end of the line join, and the count rises from 1 to
// 3. For "x" nothing completes, so not even the surrounding newlines are printed.
TEST_F(CompletionAfterParse, PossibleMatchesJoinTheListingOnRequest) {
    int count = 0;
    EXPECT_EQ(list("show interfaces b", 0, &count),
              "\n    brief                 Brief summary\n\n");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list("show interfaces b", 1, &count),
              "\n"
              "    <carriage return>     Completes command\n"
              "    <word>                Interface name\n"
              "    brief                 Brief summary\n"
              "\n");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list("show interfaces x", 0, &count), "");
    EXPECT_EQ(count, 0);
}

// The first line uses up mtu and description and completes state. The second uses up mtu alone and
// then lists everything left: the end of the line, description and state make 3, and mtu is
// missing because its loop-checked subtree 41 has already been passed.
TEST_F(CompletionAfterParse, OptionsAlreadyUsedAreNotListed) {
    int count = 0;
    EXPECT_EQ(list("interface eth0 mtu 1500 description x st", 0, &count),
              "\n    state                 Administrative state\n\n");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(parser_convert_to_words("interface eth0 mtu 1500 x", &t.ctx),
              PARSER_SUCCESS);
    parser_parse_words(&t.ctx, 1, t.ctx.word_count - 1);
    t.ctx.word = "";
    io.take();
    EXPECT_EQ(parser_display_expansions("", t.ctx.stop_level, &t.ctx, 1), 3);
    EXPECT_EQ(io.take(),
              "\n"
              "    <carriage return>     Completes command\n"
              "    description           Interface description\n"
              "    state                 Administrative state\n"
              "\n");
}

TEST_F(CompletionAfterParse, LeavesTheParsesStateAsItFoundIt) {
    EXPECT_EQ(parser_convert_to_words("interface eth0 mtu 1500 d", &t.ctx),
              PARSER_SUCCESS);
    parser_parse_words(&t.ctx, 1, t.ctx.word_count - 1);
    // Copying the context copies only the pointer to the breadcrumbs, so a change inside them
    // would show in both copies. The block itself is therefore saved separately in crumbs.
    const parser_config_t before = t.ctx;
    const parser_breadcrumbs_t crumbs = *t.ctx.breadcrumbs;
    int none = 0, match = 0, possible = 0;
    parser_count_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx, &none, &match,
                            &possible);
    char buffer[80];
    parser_expand_maximal(t.ctx.word, t.ctx.stop_level, &t.ctx, buffer,
                          sizeof buffer);
    parser_display_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx, 1);
    EXPECT_EQ(t.ctx.stack_depth, before.stack_depth);
    EXPECT_EQ(t.ctx.results, before.results);
    EXPECT_EQ(t.ctx.word, before.word);
    EXPECT_EQ(t.ctx.stop_level, before.stop_level);
    EXPECT_EQ(t.ctx.status, before.status);
    EXPECT_EQ(t.ctx.breadcrumbs, before.breadcrumbs);
    // The count is asserted first, so a changed trail stops the test here with a readable number
    // before the raw comparison of the whole block.
    ASSERT_EQ(t.ctx.breadcrumbs->count, crumbs.count);
    EXPECT_EQ(memcmp(t.ctx.breadcrumbs, &crumbs, sizeof crumbs), 0);
}

/* ---- a generated subtree --------------------------------------------- */

int generated;
// Reports success by returning 0 with *header set. The entries start zeroed, so the fields not
// filled in here are zero. Each call adds to generated, which lets a test see how often the walks
// ask for the list.
int generate_vlans(const parser_node_t *node, parser_config_t *context,
                   parser_node_t **header) {
    generated++;
    parser_dyn_entry_t entries[3] = {};
    const char *names[3] = {"vlan10", "vlan20", "vlan300"};
    for (int i = 0; i < 3; i++) {
        strcpy(entries[i].keyword, names[i]);
        strcpy(entries[i].help, "A VLAN");
    }
    *header = parser_construct_dyn_subtree(node, context, 3, entries);
    return 0;
}

// Refuses by returning 1 and leaves *header untouched. It still counts the call.
int refuse_to_generate(const parser_node_t *, parser_config_t *,
                       parser_node_t **) {
    generated++;
    return 1;
}

// vlan <generated vlan names> | vlan <refusing generator> | vlan all
// clang-format off
const parser_end_of_line_node_t vlan_eol = fixture::end_of_line("vlan");
const parser_keyword_node_t vlan_all = {
    {fixture::kKeyword, &vlan_eol.node, nullptr, "Every VLAN", 0},
    "all", 0, 1, {1}, 0};
// Stands between the generated names and the keyword all, so completing "vlan a" to all also
// proves that a refused subtree does not end the walk of the list around it.
const parser_dyn_subtree_node_t vlan_broken = {
    {fixture::kDynSubtree, &vlan_eol.node, &vlan_all.node, "", 0},
    nullptr, 0, refuse_to_generate, 0, 2};
// The subtree pointer is null because this list does not exist until generate_vlans builds it
// during a walk or a parse.
const parser_dyn_subtree_node_t vlan_names = {
    {fixture::kDynSubtree, &vlan_eol.node, &vlan_broken.node, "", 0},
    nullptr, 0, generate_vlans, 0, 1};
const parser_keyword_node_t vlan_kw = {
    {fixture::kKeyword, &vlan_names.node, nullptr, "VLAN settings", 0},
    "vlan", 0, 1, {7}, 0};
const parser_tree_t kVlanTree = {&vlan_kw.node, fixture::kOps};
// clang-format on

class CompletionGenerated : public CompletionAfterParse {
protected:
    // Sets generated back to 0 because it is a global that keeps its value between tests.
    void SetUp() override {
        t.ctx.tree = &kVlanTree;
        generated = 0;
    }
};

TEST_F(CompletionGenerated, GeneratedKeywordsCountExpandAndList) {
    // The word "v" fits vlan10, vlan20 and vlan300 but not all, which gives three matches, no
    // single node and the common prefix "vlan". With "vlan3" only vlan300 is left, and it is
    // completed whole.
    Completion c = complete("vlan v");
    EXPECT_EQ(c.match, 3);
    EXPECT_EQ(c.single, nullptr);
    EXPECT_EQ(c.prefix, "vlan");
    c = complete("vlan vlan3");
    EXPECT_EQ(c.match, 1);
    EXPECT_EQ(c.text, "vlan300");
    EXPECT_EQ(c.prefix, "vlan300");
    c = complete("vlan a");
    EXPECT_EQ(c.text, "all");

    int count = 0;
    EXPECT_EQ(list("vlan vlan", 0, &count),
              "\n"
              "    vlan10                A VLAN\n"
              "    vlan20                A VLAN\n"
              "    vlan300               A VLAN\n"
              "\n");
    EXPECT_EQ(count, 3);
    // Each walk generated the subtree afresh and released the one before.
    EXPECT_GT(generated, 3);
    // One header is held after all these walks, the latest from vlan_names. The refusing generator
    // contributes none.
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);
}

// Generated keywords carry the client's run-time names and descriptions,
// which may come from outside (a name configured by a command file): the
// listing shows their control bytes escaped.
int generate_hostile(const parser_node_t *node, parser_config_t *context,
                     parser_node_t **header) {
    parser_dyn_entry_t entries[2] = {};
    strcpy(entries[0].keyword, "vlan\x1b]0;owned\x07");
    strcpy(entries[0].help, "Uplink\x1b[2J\x1b[H");
    // These two high bytes form one UTF-8 character, and the listing must print them unchanged,
    // unlike the control bytes around them in the other texts.
    strcpy(entries[1].keyword, "vlan\xc3\xa9");
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows
    // it: written in one piece, the 3 and the 1 would become part of the escape.
    strcpy(entries[1].help,
           "\x9b"
           "31mred");
    *header = parser_construct_dyn_subtree(node, context, 2, entries);
    return 0;
}

// clang-format off
const parser_dyn_subtree_node_t hostile_names = {
    {fixture::kDynSubtree, &vlan_eol.node, nullptr, "", 0},
    nullptr, 0, generate_hostile, 0, 3};
const parser_keyword_node_t hostile_kw = {
    {fixture::kKeyword, &hostile_names.node, nullptr, "VLAN settings", 0},
    "vlan", 0, 1, {7}, 0};
const parser_tree_t kHostileTree = {&hostile_kw.node, fixture::kOps};
// clang-format on

TEST_F(CompletionGenerated, GeneratedTextsAreListedWithTheirControlsEscaped) {
    // Replaces the tree that SetUp installed; the word "v" then completes both generated names.
    t.ctx.tree = &kHostileTree;
    int count = 0;
    // Each control byte appears as four printable characters, a backslash, an x and two hex
    // digits. The lone 0x9b is escaped as well, while the UTF-8 pair in the second name passes
    // through as it is.
    EXPECT_EQ(list("vlan v", 0, &count),
              "\n"
              "    vlan\\x1b]0;owned\\x07   Uplink\\x1b[2J\\x1b[H\n"
              "    vlan\xc3\xa9                \\x9b31mred\n"
              "\n");
    EXPECT_EQ(count, 2);
}

// A generator whose subtree leads back to its own dyn_subtree node: every
// level of a walk generates it again and releases the header of the level
// above while that level is still being walked.
struct LoopHeader {
    // The header and the record it points to share one allocation, so they live and die together.
    // With node as the first member, the pointer handed out as the header is also the address that
    // calloc returned.
    parser_dyn_subtree_node_t node;
    parser_subtree_t record;
};
// Declared ahead of its definition because the two nodes need each other: loop_alpha names
// loop_node as its alternative, and loop_node's generator builds a list that starts at loop_alpha.
extern const parser_dyn_subtree_node_t loop_node;
// clang-format off
const parser_keyword_node_t loop_alpha = {
    {fixture::kKeyword, nullptr, &loop_node.node, "Alpha", 0},
    "alpha", 0, 0, {0}, 0};
// clang-format on

int generate_loop(const parser_node_t *node, parser_config_t *,
                  parser_node_t **header) {
    generated++;
    auto *h = static_cast<LoopHeader *>(calloc(1, sizeof(LoopHeader)));
    if (h == nullptr)
        return 1;
    // The copy keeps the static node's type, level and generator; only generated and subtree are
    // changed below.
    h->node = *reinterpret_cast<const parser_dyn_subtree_node_t *>(node);
    h->node.generated = 1;
    // The list starts at loop_alpha, whose alternative is the static loop_node. Walking it
    // therefore meets the generator again one level deeper, and this repeats until the depth
    // limit.
    h->record = {&loop_alpha.node, PARSER_DYN_SUBTREE_ID};
    h->node.subtree = &h->record;
    *header = &h->node.node;
    return 0;
}

// clang-format off
const parser_dyn_subtree_node_t loop_node = {
    {fixture::kDynSubtree, nullptr, nullptr, "", 0},
    nullptr, 0, generate_loop, 0, 9};
// clang-format on

TEST_F(CompletionGenerated, ASubtreeGeneratedAgainInsideItselfIsWalkedSafely) {
    t.ctx.word = "a";
    int none = 0, match = 0, possible = 0;
    parser_count_expansions("a", &loop_node.node, &t.ctx, &none, &match,
                            &possible);
    // alpha in each list below the first, down to the depth limit
    EXPECT_EQ(match, engine_expansion_depth_limit - 1);
    EXPECT_EQ(none, 1);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);
    char buffer[80];
    EXPECT_STREQ(parser_expand_maximal("a", &loop_node.node, &t.ctx, buffer,
                                       sizeof buffer),
                 "alpha");
    EXPECT_EQ(parser_display_expansions("a", &loop_node.node, &t.ctx, 0),
              engine_expansion_depth_limit - 1);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);
}

TEST_F(CompletionGenerated,
       ASubtreeGeneratedAgainInsideItselfSurvivesTracesAndParses) {
    // At debug level 5 every walk prints the header's debug line after its
    // subtree, which regenerated the header's dyn_id: the header must still
    // be alive then.  The search and the help walk meet the same loop.
    t.ctx.word = "a";
    // This is a global, and this fixture has no TearDown that resets it, so it goes back to 0
    // below before the parses and the later tests run.
    parser_debug_level = 5;
    int none = 0, match = 0, possible = 0;
    parser_count_expansions("a", &loop_node.node, &t.ctx, &none, &match,
                            &possible);
    char buffer[80];
    parser_expand_maximal("a", &loop_node.node, &t.ctx, buffer, sizeof buffer);
    parser_display_expansions("a", &loop_node.node, &t.ctx, 1);
    parser_display_help_for_level(&loop_node.node, &t.ctx);
    parser_debug_level = 0;
    EXPECT_EQ(match, engine_expansion_depth_limit - 1);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);  // superseded headers went

    const parser_tree_t loop_tree = {&loop_node.node, fixture::kOps};
    t.ctx.tree = &loop_tree;
    for (int match_only = 0; match_only <= 1; match_only++) {
        // loop_alpha leads to no further node and the grammar has no end of line, so a matched
        // "alpha" can only be incomplete. The word "zzz" fits no list at any depth and is a syntax
        // error. Both hold for the full parse and for the match-only one.
        EXPECT_EQ(parser_parse_string("alpha", &t.ctx, match_only),
                  PARSER_INCOMPLETE);
        EXPECT_EQ(parser_parse_string("zzz", &t.ctx, match_only),
                  PARSER_SYNTAX_ERROR);
    }
    EXPECT_NE(io.take().find("Subtree parse failed"), std::string::npos);
}

/* ---- a dynamic level -------------------------------------------------- */

int dynamic_expands;
// Ignores the word and answers through the context: no exact match, two possible ones and their
// names. It returns no text of its own. The names are string literals, so the pointers are still
// valid when the maximal expansion reads them later.
const char *interfaces_expand(const char *, const parser_node_t *,
                              parser_config_t *context, int *match) {
    dynamic_expands++;
    context->dyn_exact = 0;
    context->dyn_possible = 2;
    context->dyn_no_match = 0;
    context->dyn_candidates[0] = "eth0";
    context->dyn_candidates[1] = "eth1";
    *match = PARSER_MATCH_EXACT;
    return nullptr;
}

// Accepts every word as exact for the parser and puts the finer answer into the counts: "eth0"
// sets one exact and two possible, "eth1" only two possible, and "e" none, since three characters
// are compared.
int interfaces_parse(const char *word, const parser_node_t *,
                     parser_config_t *context, parser_results_t *, int *match) {
    context->dyn_exact = strcmp(word, "eth0") == 0 ? 1 : 0;
    context->dyn_possible = strncmp(word, "eth", 3) == 0 ? 2 : 0;
    *match = PARSER_MATCH_EXACT;
    return 1;
}

void interfaces_help(const parser_node_t *, parser_config_t *context) {
    parser_display_help_text("eth0", 0, "First port", context);
    parser_display_help_text("eth1", 0, "Second port", context);
}

// clang-format off
const parser_dynamic_ops_t kInterfaceCallbacks = {
    interfaces_parse, interfaces_expand, interfaces_help, nullptr};

// port <eth0|eth1> answered by callbacks; debug <...> only at level 15
const parser_dynamic_node_t port_names = {
    {fixture::kDynamic, nullptr, nullptr, "", 0}, &kInterfaceCallbacks};
// Uses the same callbacks as port_names but at level 15. The keyword debug in front of it has
// level 0, so a parse at a low level still reaches this list, and it is the list itself that must
// stay silent.
const parser_dynamic_node_t debug_names = {
    {fixture::kDynamic, nullptr, nullptr, "", 15}, &kInterfaceCallbacks};
const parser_keyword_node_t debug_kw = {
    {fixture::kKeyword, &debug_names.node, nullptr, "Debug a port", 0},
    "debug", 0, 1, {2}, 0};
const parser_keyword_node_t port_kw = {
    {fixture::kKeyword, &port_names.node, &debug_kw.node, "A port", 0},
    "port", 0, 1, {1}, 0};
const parser_tree_t kPortTree = {&port_kw.node, fixture::kOps};
// clang-format on

class CompletionDynamic : public CompletionAfterParse {
protected:
    void SetUp() override {
        t.ctx.tree = &kPortTree;
        dynamic_expands = 0;
    }
};

// The count is 0 matches and 2 possible, so no node is completed, yet eth0 and eth1 still share
// "eth". The listing prints the help callback's lines, and its return value of 2 is the callback's
// possible count.
TEST_F(CompletionDynamic, TheHeadsCandidatesGiveTheCommonPrefix) {
    Completion c = complete("port e");
    EXPECT_EQ(c.match, 0);
    EXPECT_EQ(c.possible, 2);
    EXPECT_EQ(c.prefix, "eth");
    int count = 0;
    EXPECT_EQ(list("port e", 0, &count),
              "\n"
              "    eth0                  First port\n"
              "    eth1                  Second port\n"
              "\n");
    EXPECT_EQ(count, 2);
}

TEST_F(CompletionDynamic, APrivilegedDynamicLevelShowsNothingBelowItsLevel) {
    Completion c = complete("debug e");
    EXPECT_EQ(c.match, 0);
    EXPECT_EQ(c.possible, 0);
    EXPECT_EQ(c.no_match, 0);
    EXPECT_EQ(c.prefix, "(null)");
    int count = 0;
    EXPECT_EQ(list("debug e", 1, &count), "");
    EXPECT_EQ(count, 0);
    // The level is checked before the callback is called, so neither the count, the maximal
    // expansion nor the listing may have asked it anything.
    EXPECT_EQ(dynamic_expands, 0);

    t.ctx.level = 15;
    c = complete("debug e");
    EXPECT_EQ(c.possible, 2);
    EXPECT_EQ(c.prefix, "eth");
}

}  // namespace
