// The parse driver against the router grammar: results trees, statuses and
// where a parse stops, word limits, long lines and the alternate syntax.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/engine_private.h"
#include "grammar_fixture.h"
#include "support.h"

namespace {

struct FailureCase;

class Router : public ::testing::Test {
protected:
    Router() {
        t.ctx.tree = &fixture::kRouter;
        fixture::actions().clear();
    }
    int parse(const char *line, int match_only = 0) {
        return parser_parse_string(line, &t.ctx, match_only);
    }
    std::vector<std::string> &actions() { return fixture::actions(); }
    // In both modes the line stops where the case says, and nothing ran.
    void expect_failure(const FailureCase &c);

    test::IoCapture io;
    test::Context t;
};

struct CommandCase {
    const char *line;
    const char *action;  // what the command's action saw
};

class RouterCommand : public Router,
                      public ::testing::WithParamInterface<CommandCase> {};

TEST_P(RouterCommand, RunsItsActionWithTheResultsTree) {
    const CommandCase &c = GetParam();
    EXPECT_EQ(parse(c.line), PARSER_SUCCESS) << t.ctx.error_text;
    EXPECT_EQ(t.ctx.status, PARSER_SUCCESS);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0], c.action);
    EXPECT_EQ(io.take(), "\n");  // the end of line's newline, nothing else
}

// With the trace on, every chosen node's own parse stores its entry; the
// quiet path stores a library keyword's entry itself: the same tree.
TEST_P(RouterCommand, TracedPathStoresTheSameResults) {
    const CommandCase &c = GetParam();
    parser_debug_level = 1;
    EXPECT_EQ(parse(c.line), PARSER_SUCCESS) << t.ctx.error_text;
    parser_debug_level = 0;
    io.take();
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0], c.action);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RouterCommand,
    ::testing::Values(
        CommandCase{"show interfaces", "show interfaces: K1 K10"},
        CommandCase{"sho int brief", "show interfaces brief: K1 K10 K11"},
        CommandCase{"show interfaces eth0", "show interfaces: K1 K10 S'eth0'"},
        CommandCase{"show version", "show version: K1 K12"},
        // the line ends inside the subtree: the action gets its block
        CommandCase{"show clock", "show clock: K13"},
        CommandCase{"show us", "show users: K14"},
        CommandCase{"set hostname \"core 1\"",
                    "set hostname: K2 K20 S'core 1'"},
        CommandCase{"set logging of", "set logging: K2 K21 B0"},
        CommandCase{"ExIt", "exit: K5"},
        CommandCase{"debug-internal", "debug-internal: K99"},
        CommandCase{"interface eth0", "interface: K4 S'eth0'"},
        // options in any order, each in its own block, nested subtrees
        CommandCase{"interface eth0 state up mtu 1500",
                    "interface: K4 S'eth0' T43{K52 T60{K61}} "
                    "T41{K50 S'1500'}"},
        CommandCase{"interface e1 description uplink state down mtu 9000",
                    "interface: K4 S'e1' T42{K51 S'uplink'} T43{K52 T60{K62}} "
                    "T41{K50 S'9000'}"}));

struct FailureCase {
    const char *line;
    int status;
    const char *error_text;
    const char *word;
    int stop_index;
    int stop_offset;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.line; }

class RouterFailure : public Router,
                      public ::testing::WithParamInterface<FailureCase> {};

void Router::expect_failure(const FailureCase &c) {
    for (int match_only = 0; match_only <= 1; match_only++) {
        EXPECT_EQ(parse(c.line, match_only), c.status) << c.line;
        EXPECT_EQ(t.ctx.status, c.status);
        EXPECT_STREQ(t.ctx.error_text, c.error_text);
        EXPECT_STREQ(t.ctx.word, c.word);
        EXPECT_EQ(t.ctx.stop_index, c.stop_index);
        EXPECT_EQ(t.ctx.stop_offset, c.stop_offset);
        EXPECT_TRUE(actions().empty());
        EXPECT_EQ(io.take(), "");
    }
}

TEST_P(RouterFailure, StopsWithStatusTextAndPlace) {
    expect_failure(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RouterFailure,
    ::testing::Values(
        FailureCase{"s", 2, "Ambiguous match", "s", 0, 0},
        FailureCase{"show interfaces bri", 2, "Ambiguous match", "bri", 2, 16},
        FailureCase{"show bogus", 3, "Syntax error", "bogus", 1, 5},
        FailureCase{"show version extra", 3, "Syntax error", "extra", 2, 13},
        FailureCase{"show", 4, "More information is needed", "<end of line>", 1,
                    5},
        FailureCase{"set logging", 4, "More information is needed",
                    "<end of line>", 2, 12},
        // a loop-checked option is refused the second time
        FailureCase{"interface e mtu 1 mtu 2", 3, "Syntax error", "mtu", 4, 18},
        // a keyword above the user's level is invisible
        FailureCase{"shutdown", 3, "Syntax error", "shutdown", 0, 0},
        FailureCase{"set logging maybe", 3, "Syntax error", "maybe", 2, 12}));

// Only the word the tokenizer appends may begin with a carriage return.
// Another such word (typed, or quoted) would be taken for the end of the
// line: the command would run, and the words after it fail the line.  The
// line is refused before anything runs, in both modes.
// clang-format off
const parser_end_of_line_node_t vlan_eol = fixture::end_of_line("vlan");
const parser_unsigned_number_node_t vlan_id = {
    {fixture::kUnsigned, &vlan_eol.node, nullptr, "VLAN", 0}, 4094, 1};
const parser_keyword_node_t vlan_kw = {
    {fixture::kKeyword, &vlan_id.node, &fixture::show_kw.node, "VLANs", 0},
    "vlan", 0, 1, {7}, 0};
const parser_tree_t kVlanRouter = {&vlan_kw.node, fixture::kOps};
// clang-format on

const FailureCase kCarriageReturns[] = {
    {"vlan 5 \r junk", 6, "Carriage return inside line.", "\r", 2, 7},
    {"vlan 7 \rjunk", 6, "Carriage return inside line.", "\rjunk", 2, 7},
    {"vlan 7 \r", 6, "Carriage return inside line.", "\r", 2, 7},
    {"show version \"\rx\" extra", 6, "Carriage return inside line.", "\rx", 2,
     13},
    {"\r", 6, "Carriage return inside line.", "\r", 0, 0},
    // A carriage return later in a word is an ordinary character, as
    // before: the word is refused or taken by its node, one outcome.
    {"vlan 5\r", 3, "Syntax error", "5\r", 1, 5},
    {"show version\r junk", 3, "Syntax error", "version\r", 1, 5},
};

class CarriageReturn : public Router,
                       public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CarriageReturn, InsideALineRunsNothing) {
    const FailureCase &c = GetParam();
    t.ctx.tree = &kVlanRouter;
    expect_failure(c);
    // Split alone, the line is refused the same way: no caller can parse
    // words that end it early.
    if (c.status == PARSER_BAD_INPUT) {
        EXPECT_EQ(parser_convert_to_words(c.line, &t.ctx), PARSER_BAD_INPUT);
        EXPECT_EQ(t.ctx.word_count, c.stop_index);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, CarriageReturn,
                         ::testing::ValuesIn(kCarriageReturns));

TEST_F(Router, CarriageReturnInsideAWordIsKeptInTheValue) {
    EXPECT_EQ(parse("set hostname a\rb"), PARSER_SUCCESS);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0], "set hostname: K2 K20 S'a\rb'");
    t.ctx.tree = &kVlanRouter;
    EXPECT_EQ(parse("vlan 5"), PARSER_SUCCESS);  // the tree itself works
    EXPECT_EQ(actions().size(), 2u);
}

TEST_F(Router, MatchOnlyCompleteLineIsIncompleteAndRunsNoAction) {
    EXPECT_EQ(parse("show version", 1), PARSER_INCOMPLETE);
    EXPECT_STREQ(t.ctx.word, "<end of line>");
    EXPECT_TRUE(actions().empty());
    EXPECT_EQ(io.take(), "");
}

TEST_F(Router, LevelDecidesWhatAPrefixMeans) {
    EXPECT_EQ(parse("sh"), PARSER_INCOMPLETE);  // only show is visible
    EXPECT_EQ(t.ctx.stop_level, &fixture::show_interfaces.node);
    t.ctx.level = 15;
    EXPECT_EQ(parse("sh"), PARSER_AMBIGUOUS);
    EXPECT_EQ(parse("shutdown"), PARSER_SUCCESS);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0], "shutdown: K3");
}

TEST_F(Router, IncompleteCommandStopsAtTheListSearchedForTheTerminator) {
    EXPECT_EQ(parse("set hostname"), PARSER_INCOMPLETE);
    EXPECT_EQ(t.ctx.stop_level, &fixture::set_hostname_name);
    EXPECT_EQ(t.ctx.stop_index, 2);
}

TEST_F(Router, EmptyLineSucceedsAtOnceInBothModes) {
    for (int match_only = 0; match_only <= 1; match_only++) {
        t.ctx.stop_index = 7;
        EXPECT_EQ(parse("   ", match_only), PARSER_SUCCESS);
        EXPECT_EQ(t.ctx.stop_index, 0);
        EXPECT_EQ(t.ctx.stop_level, fixture::kRouter.root);
        EXPECT_TRUE(actions().empty());
    }
}

TEST_F(Router, ListingAfterAnEmptyLineReadsNoUnsetWord) {
    // A fresh context has never had a word: the empty line stops at its
    // terminator word, so a listing that follows has a word to read.
    t.ctx.word = nullptr;
    ASSERT_EQ(parse(""), PARSER_SUCCESS);
    EXPECT_STREQ(t.ctx.word, "<end of line>");
    EXPECT_EQ(t.ctx.stop_offset, 0);
    EXPECT_EQ(
        parser_display_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx, 0), 0);
    EXPECT_EQ(io.take(), "");
}

TEST_F(Router, WordLimitEndsWithSuccessInBothModes) {
    for (int match_only = 0; match_only <= 1; match_only++) {
        ASSERT_EQ(parser_convert_to_words("show interfaces brief", &t.ctx),
                  PARSER_SUCCESS);
        EXPECT_EQ(parser_parse_words(&t.ctx, match_only, 2), PARSER_SUCCESS);
        EXPECT_EQ(t.ctx.stop_index, 1);
        EXPECT_EQ(t.ctx.stop_level, &fixture::show_interfaces.node);
        EXPECT_TRUE(actions().empty());
        EXPECT_EQ(io.take(), "");
    }
}

TEST_F(Router, NoTreeIsASyntaxErrorOrMissingInformation) {
    t.ctx.tree = nullptr;
    EXPECT_EQ(parse("show"), PARSER_SYNTAX_ERROR);
    EXPECT_EQ(t.ctx.stop_level, nullptr);
}

TEST_F(Router, ParseStartsFromAFreshState) {
    t.ctx.error_hook_done = 1;
    EXPECT_EQ(parse("interface e mtu 1"), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.error_hook_done, 0);
    EXPECT_EQ(t.ctx.stack_depth, 0);
    EXPECT_EQ(parse("show version"), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.breadcrumbs, &t.ctx.breadcrumb_store);
    EXPECT_EQ(t.ctx.breadcrumbs->count, 0);
}

// The breadcrumbs after a parse are those of the words before the stop
// word: a loop-checked option that the stop word entered stays open.
TEST_F(Router, BreadcrumbsOfTheStopWordAreNotKept) {
    ASSERT_EQ(parser_convert_to_words("interface e state up mt", &t.ctx),
              PARSER_SUCCESS);
    EXPECT_EQ(parser_parse_words(&t.ctx, 1, 5), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.stop_index, 4);
    ASSERT_EQ(t.ctx.breadcrumbs->count, 2);
    EXPECT_EQ(t.ctx.breadcrumbs->crumbs[0].id, 43);
    EXPECT_EQ(t.ctx.breadcrumbs->crumbs[1].id, 60);
    EXPECT_EQ(check_breadcrumb(&t.ctx, PARSER_VALUE_SUBTREE, 41), 0);
    int match = 0;
    EXPECT_EQ(parser_sub_expand_subtree("mt", &fixture::if_opt_mtu.node, &t.ctx,
                                        &match),
              nullptr);
    EXPECT_EQ(match, PARSER_MATCH_SUBTREE);
    EXPECT_EQ(parser_sub_expand_subtree("st", &fixture::if_opt_state.node,
                                        &t.ctx, &match),
              nullptr);
    EXPECT_EQ(match, PARSER_MATCH_NONE);
}

TEST_F(Router, AmbiguousStopWordLeavesNoBreadcrumbOfItsOwn) {
    // the empty word is a prefix of every option: three kept descents
    EXPECT_EQ(parse("interface e \"\"", 1), PARSER_AMBIGUOUS);
    EXPECT_EQ(t.ctx.stop_index, 2);
    EXPECT_EQ(t.ctx.breadcrumbs->count, 0);
}

// A tokenizer refusal points at the failing word and re-arms the hook.
TEST_F(Router, TokenizerRefusalPointsAtTheFailingWord) {
    t.ctx.error_hook_done = 1;
    t.ctx.stop_index = 9;
    t.ctx.stop_offset = 9;
    EXPECT_EQ(parse("show  \"version"), PARSER_BAD_INPUT);
    EXPECT_STREQ(t.ctx.error_text, "No closing quote found in line.");
    EXPECT_EQ(t.ctx.error_hook_done, 0);
    EXPECT_EQ(t.ctx.stop_index, 1);
    EXPECT_EQ(t.ctx.stop_offset, 6);
    EXPECT_EQ(t.ctx.stop_level, fixture::kRouter.root);

    EXPECT_EQ(parse("set hostname a\\b"), PARSER_BAD_INPUT);
    EXPECT_STREQ(t.ctx.error_text, "Invalid '' escape.");
    EXPECT_EQ(t.ctx.stop_index, 2);
    EXPECT_EQ(t.ctx.stop_offset, 13);
}

TEST_F(Router, LineTooLongPointsAtTheStartOfTheLine) {
    test::Context small(8);
    small.ctx.tree = &fixture::kRouter;
    small.ctx.stop_index = 3;
    small.ctx.stop_offset = 3;
    small.ctx.error_hook_done = 1;
    EXPECT_EQ(parser_parse_string("show version", &small.ctx, 0),
              PARSER_BAD_INPUT);
    EXPECT_STREQ(small.ctx.error_text, "Line too long.");
    EXPECT_EQ(small.ctx.stop_index, 0);
    EXPECT_EQ(small.ctx.stop_offset, 0);
    EXPECT_EQ(small.ctx.error_hook_done, 0);
}

// A small grammar: one keyword that leaves an entry and loops to itself.
const parser_end_of_line_node_t loop_eol = fixture::end_of_line("loop");
extern const parser_keyword_node_t loop_x;
// clang-format off
const parser_keyword_node_t loop_x = {
    {fixture::kKeyword, &loop_x.node, &loop_eol.node, "", 0},
    "x", 0, 1, {7}, 0};
const parser_tree_t kLoop = {&loop_x.node, fixture::kOps};
// clang-format on

std::string repeat(const char *word, int n) {
    std::string line;
    for (int i = 0; i < n; i++)
        line += std::string(i ? " " : "") + word;
    return line;
}

TEST_F(Router, TwentyFirstResultOfABlockIsRefused) {
    t.ctx.tree = &kLoop;
    EXPECT_EQ(parse(repeat("x", 19).c_str()), PARSER_SUCCESS);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0], "loop: " + repeat("K7", 19));
    EXPECT_EQ(parse(repeat("x", 21).c_str()), PARSER_RESULT_ERROR);
    EXPECT_STREQ(t.ctx.error_text, "Results memory is full.");
    EXPECT_STREQ(t.ctx.word, "x");
    EXPECT_EQ(t.ctx.stop_index, 20);
    // the end of line asks for room too, though it stores nothing
    EXPECT_EQ(parse(repeat("x", 20).c_str()), PARSER_RESULT_ERROR);
    EXPECT_STREQ(t.ctx.word, "<end of line>");
    EXPECT_EQ(actions().size(), 1u);
    // matching alone stores nothing, so nothing overflows
    EXPECT_EQ(parse(repeat("x", 21).c_str(), 1), PARSER_INCOMPLETE);
}

// The same loop with a subtree beside it: a descent into a full block.
// clang-format off
const parser_keyword_node_t full_y = {
    {fixture::kKeyword, nullptr, nullptr, "", 0}, "y", 0, 1, {8}, 0};
const parser_subtree_t full_tree = {&full_y.node, 12};
// clang-format on
extern const parser_keyword_node_t full_x;
// clang-format off
const parser_subtree_node_t full_sub = {
    {fixture::kSubtree, &full_x.node, &loop_eol.node, "", 0}, &full_tree, 0};
const parser_keyword_node_t full_x = {
    {fixture::kKeyword, &full_x.node, &full_sub.node, "", 0}, "x", 0, 1, {7},
    0};
const parser_tree_t kFull = {&full_x.node, fixture::kOps};
// clang-format on

TEST_F(Router, DescentIntoAFullBlockEndsTheParseWithFive) {
    t.ctx.tree = &kFull;
    EXPECT_EQ(parse((repeat("x", 18) + " y").c_str()), PARSER_SUCCESS);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0], "loop: " + repeat("K7", 18) + " T12{K8}");
    EXPECT_EQ(parse((repeat("x", 20) + " y").c_str()), PARSER_RESULT_ERROR);
    EXPECT_STREQ(t.ctx.error_text, "Results memory is full.");
    EXPECT_STREQ(t.ctx.word, "y");
    EXPECT_EQ(t.ctx.stop_index, 20);
    EXPECT_EQ(actions().size(), 1u);
    EXPECT_EQ(parse((repeat("x", 20) + " y").c_str(), 1), PARSER_INCOMPLETE);
}

TEST_F(Router, FiftyWordLineEndsWithoutTerminatorOrAction) {
    // the block would overflow, so the loop keyword stores nothing here
    static const parser_keyword_node_t quiet = {
        {fixture::kKeyword, &quiet.node, nullptr, "", 0}, "x", 0, 0, {0}, 0};
    static const parser_tree_t tree = {&quiet.node, fixture::kOps};
    t.ctx.tree = &tree;
    EXPECT_EQ(parse(repeat("x", 60).c_str()), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.word_count, 50);
    EXPECT_EQ(t.ctx.stop_index, 49);
    EXPECT_EQ(io.take(), "");
    EXPECT_EQ(parse(repeat("x", 50).c_str(), 1), PARSER_SYNTAX_ERROR);
}

// The alternate syntax: a line that fails against the first grammar is
// tried in the ordinary syntax against the second.
// clang-format off
const parser_end_of_line_node_t alt_eol = fixture::end_of_line("alt");
const parser_node_t alt_word = {fixture::kString, &alt_eol.node, nullptr, "",
                                0};
const parser_keyword_node_t alt_port = {
    {fixture::kKeyword, &alt_word, nullptr, "", 0}, "port", 0, 1, {77}, 0};
const parser_tree_t kAlt = {&alt_port.node, fixture::kOps};
// clang-format on

TEST_F(Router, AlternateSyntaxRetriesAgainstTheSecondGrammar) {
    t.ctx.tree = &kAlt;
    t.ctx.alt_tree = &fixture::kRouter;
    t.ctx.alt_syntax = 1;
    // port.a splits at the dot in the alternate syntax
    EXPECT_EQ(parse("port.a"), PARSER_SUCCESS);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0], "alt: K77 S'a'");
    // fails against kAlt, then parses against the router grammar
    EXPECT_EQ(parse("show version"), PARSER_SUCCESS);
    ASSERT_EQ(actions().size(), 2u);
    EXPECT_EQ(actions()[1], "show version: K1 K12");
    EXPECT_EQ(t.ctx.tree, &kAlt);
    EXPECT_EQ(t.ctx.alt_tree, &fixture::kRouter);
    EXPECT_EQ(t.ctx.alt_syntax, 1);
    // the retry's failure is what the context describes
    EXPECT_EQ(parse("show.bogus"), PARSER_SYNTAX_ERROR);
    EXPECT_STREQ(t.ctx.word, "show.bogus");
    EXPECT_EQ(t.ctx.stop_level, fixture::kRouter.root);
    EXPECT_EQ(t.ctx.tree, &kAlt);
    EXPECT_EQ(t.ctx.alt_syntax, 1);
}

TEST_F(Router, WithoutTheAlternateSyntaxNothingIsRetried) {
    t.ctx.tree = &kAlt;
    t.ctx.alt_tree = &fixture::kRouter;
    t.ctx.alt_syntax = 2;
    EXPECT_EQ(parse("show version"), PARSER_SYNTAX_ERROR);
    EXPECT_TRUE(actions().empty());
}

TEST_F(Router, DriverTraceAtLevelFour) {
    parser_debug_level = 4;
    EXPECT_EQ(parse("show bogus", 1), PARSER_SYNTAX_ERROR);
    parser_debug_level = 0;
    std::string out = io.take();
    EXPECT_EQ(out.rfind("\n\n*** finding best match:  node = ", 0), 0u);
    EXPECT_NE(out.find("One exact match found (node = "), std::string::npos);
    EXPECT_NE(out.find("No matches found.\n"), std::string::npos);
    EXPECT_EQ(out.find("*** Next node"), std::string::npos);
}

// The action sees the entries of all earlier words and may walk nested
// blocks; afterwards the blocks are gone (the sanitizer build checks).
TEST_F(Router, ActionSeesNestedBlocksThroughTheAccessor) {
    static int inner_count = 0;
    static const parser_end_of_line_node_t eol = {
        {fixture::kEndOfLine, nullptr, nullptr, "", 0},
        [](parser_config_t *, parser_results_t *results, void *) {
            parser_results_t *inner = parser_get_result_subtree(results, 1);
            inner_count =
                inner != nullptr ? static_cast<int>(inner->count) : -1;
        },
        nullptr};
    static const parser_keyword_node_t in = {
        {fixture::kKeyword, nullptr, nullptr, "", 0}, "in", 0, 1, {1}, 0};
    static const parser_subtree_t sub = {&in.node, 5};
    static const parser_subtree_node_t subnode = {
        {fixture::kSubtree, &eol.node, nullptr, "", 0}, &sub, 0};
    static const parser_keyword_node_t head = {
        {fixture::kKeyword, &subnode.node, nullptr, "", 0}, "go", 0, 1, {1}, 0};
    static const parser_tree_t tree = {&head.node, fixture::kOps};
    t.ctx.tree = &tree;
    // the line continues after the subtree in the top-level block
    EXPECT_EQ(parse("go in"), PARSER_SUCCESS);
    EXPECT_EQ(inner_count, 1);
}

TEST_F(Router, ParseReleasesTheLinesOfAnUnclosedListing) {
    parser_start_help_text(&t.ctx);
    parser_display_help_text("lost", 0, "", &t.ctx);
    EXPECT_EQ(parse("show version"), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.help_collecting, 0);
    EXPECT_EQ(t.ctx.help_list, nullptr);
    EXPECT_EQ(io.take(), "\n");  // the sanitizer build sees no leak
}

TEST_F(Router, TraceOfContinuationsAndCleanUp) {
    parser_debug_level = 7;
    EXPECT_EQ(parse("show clock"), PARSER_SUCCESS);
    parser_debug_level = 0;
    std::string out = io.take();
    char next[128];
    snprintf(next, sizeof next, "*** Next node from current = %p\n",
             static_cast<const void *>(&fixture::show_kw.node));
    EXPECT_NE(out.find(next), std::string::npos);
    snprintf(next, sizeof next, "*** Next node = %p\n",
             static_cast<const void *>(&fixture::show_interfaces.node));
    EXPECT_NE(out.find(next), std::string::npos);
    EXPECT_NE(out.find("*** clean up results\n"), std::string::npos);
    EXPECT_NE(out.find("*** clean up all dynmaic subtrees.\n"),
              std::string::npos);
    EXPECT_EQ(out.find("clean_up: "), std::string::npos);

    parser_debug_level = 9;
    EXPECT_EQ(parse("interface e mtu 1"), PARSER_SUCCESS);
    parser_debug_level = 0;
    out = io.take();
    snprintf(next, sizeof next, "*** Next node (from popped stack) =  %p\n",
             static_cast<const void *>(&fixture::if_opt_mtu.node));
    EXPECT_NE(out.find(next), std::string::npos);
    EXPECT_NE(out.find("clean_up: NODE: Subtree 41\n"), std::string::npos);
}

// A node that accepts a word when probed and refuses it when asked to
// store it, with a text of its own.
int refusing_parse(const char *, const parser_node_t *,
                   parser_config_t *context, parser_results_t *results,
                   int *match) {
    *match = PARSER_MATCH_PARTIAL;
    if (results == nullptr)
        return 1;
    parser_error(context, "Refused here.");
    context->error_text = "Value refused";
    return 0;
}

TEST_F(Router, NodeRefusingItsResultEndsTheParseWithFive) {
    static parser_node_ops_t rows[16];
    for (int i = 0; i < 16; i++)
        rows[i] = fixture::kOps[i];
    rows[7] = rows[fixture::kString];
    rows[7].parse = refusing_parse;
    static const parser_node_t value = {7, &fixture::show_if_eol.node, nullptr,
                                        "", 0};
    static const parser_keyword_node_t head = {
        {fixture::kKeyword, &value, nullptr, "", 0}, "take", 0, 1, {1}, 0};
    static const parser_tree_t tree = {&head.node, rows};
    t.ctx.tree = &tree;
    EXPECT_EQ(parse("take it"), PARSER_RESULT_ERROR);
    EXPECT_STREQ(t.ctx.error_text, "Value refused");
    EXPECT_STREQ(t.ctx.word, "it");
    EXPECT_EQ(t.ctx.stop_index, 1);
    EXPECT_EQ(io.take(), "Refused here.\n");
    EXPECT_TRUE(actions().empty());
    EXPECT_EQ(parse("take it", 1), PARSER_INCOMPLETE);
}

// A client's own keyword row is asked for every entry it stores.
int counted_keyword_stores = 0;
int counting_keyword(const char *word, const parser_node_t *node,
                     parser_config_t *context, parser_results_t *results,
                     int *match) {
    if (results != nullptr)
        counted_keyword_stores++;
    return parser_sub_parse_keyword(word, node, context, results, match);
}

TEST_F(Router, ClientKeywordRowStoresItsOwnEntries) {
    static parser_node_ops_t rows[16];
    for (int i = 0; i < 16; i++)
        rows[i] = fixture::kOps[i];
    rows[fixture::kKeyword].parse = counting_keyword;
    static const parser_tree_t tree = {fixture::kRouter.root, rows};
    t.ctx.tree = &tree;
    counted_keyword_stores = 0;
    EXPECT_EQ(parse("sho int brief"), PARSER_SUCCESS) << t.ctx.error_text;
    EXPECT_EQ(counted_keyword_stores, 3);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0], "show interfaces brief: K1 K10 K11");
}

TEST_F(Router, WordsNeverTokenisedAreASyntaxError) {
    t.ctx.word_count = 0;
    t.ctx.word = nullptr;
    EXPECT_EQ(parser_parse_words(&t.ctx, 0, 0), PARSER_SYNTAX_ERROR);
    EXPECT_EQ(t.ctx.word, nullptr);
}

}  // namespace

namespace {

// Where completion stands after a parse: the stop fields, the breadcrumbs
// and what the counting of the last word finds there.
struct StopAndCount {
    int32_t stop_index, stop_offset, crumbs;
    const parser_node_t *stop_level;
    std::string word;
    int no_match, match, possible;
    const parser_node_t *single;
    bool operator==(const StopAndCount &o) const {
        return stop_index == o.stop_index && stop_offset == o.stop_offset &&
               crumbs == o.crumbs && stop_level == o.stop_level &&
               word == o.word && no_match == o.no_match && match == o.match &&
               possible == o.possible && single == o.single;
    }
};

StopAndCount stop_and_count(parser_config_t *ctx) {
    StopAndCount s{};
    s.stop_index = ctx->stop_index;
    s.stop_offset = ctx->stop_offset;
    s.crumbs = ctx->breadcrumbs->count;
    s.stop_level = ctx->stop_level;
    s.word = ctx->word != nullptr ? ctx->word : "(null)";
    s.single = parser_count_expansions(ctx->word, ctx->stop_level, ctx,
                                       &s.no_match, &s.match, &s.possible);
    return s;
}

// Stopping before the last word without matching it leaves completion
// where matching it would: one walk of the level serves the completion key.
TEST_F(Router, StoppingBeforeTheLastWordLeavesCompletionWhereMatchingItWould) {
    for (const char *line :
         {"sh", "shu", "show c", "show interfaces b", "show interfaces x",
          "debug", "EX", "set logging of", "interface eth0 m",
          "interface eth0 mtu 1500 m", "interface eth0 mtu 1500 d",
          "interface eth0 state up s", "nosuch word", "show nosuch x",
          "interface eth0 mtu 1500 description x m"}) {
        SCOPED_TRACE(line);
        ASSERT_EQ(parser_convert_to_words(line, &t.ctx), PARSER_SUCCESS);
        int matched = parser_parse_words(&t.ctx, 1, t.ctx.word_count - 1);
        StopAndCount expected = stop_and_count(&t.ctx);
        ASSERT_EQ(parser_convert_to_words(line, &t.ctx), PARSER_SUCCESS);
        int stopped = engine_parse_before_last_word(&t.ctx);
        EXPECT_TRUE(stop_and_count(&t.ctx) == expected);
        // An earlier word that fails fails alike.
        if (expected.stop_index + 1 != t.ctx.word_count - 1)
            EXPECT_EQ(stopped, matched);
        else
            EXPECT_EQ(stopped, PARSER_SUCCESS);
    }
}

}  // namespace
