// The one-call line front end and completion after a real match-only
// parse, on a small router-like grammar of the library's own node types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "help/help_private.h"
#include "support.h"

namespace {

// These numbers are positions in kOps, which is how a node's type leads to its handlers. Changing
// a value means moving the matching row as well.
enum : uint32_t {
    kString = 2,
    kEndOfLine = 3,
    kSubtree = 5,
    kRefusing = 6,
    kKeyword = PARSER_NODE_KEYWORD,
};

// A node that accepts any word when probed and refuses it when asked to
// store it, explaining why, as a number node out of range does.
int refusing_parse(const char *word, const parser_node_t *,
                   parser_config_t *context, parser_results_t *results,
                   int *match) {
    // A word that starts with a carriage return stands for the end of the line. Without this test
    // the node would accept it as a value, and a bare "limit" would not be reported as incomplete.
    if (word[0] == '\r') {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = PARSER_MATCH_PARTIAL;
    // Null results mean the caller is only probing. Accepting here lets "limit 99" be chosen as a
    // match, so that the refusal comes from the later storing call and ends in PARSER_RESULT_ERROR
    // instead of a syntax error.
    if (results == nullptr)
        return 1;
    // The word is not looked at: any value, even one inside the printed range, is refused once it
    // is to be stored.
    parser_error(context, "Valid numbers are from %llu to %llu.\n", 1ULL,
                 10ULL);
    return 0;
}

const char *refusing_expand(const char *, const parser_node_t *,
                            parser_config_t *, int *match) {
    *match = PARSER_MATCH_PARTIAL;
    // A free value has no text to complete to, so there is nothing to return, while the partial
    // match still reports the word as acceptable.
    return nullptr;
}

void refusing_help(const parser_node_t *node, parser_config_t *context) {
    parser_display_help_text("<1-10>", 0, node->help, context);
}

void refusing_debug(const parser_node_t *) {
    parser_printf("NODE: Refusing\n");
}

// Rows are found by type number, so the empty ones keep the later rows in place. The last row is
// at index 9, which PARSER_NODE_KEYWORD therefore has to equal. The refusing row borrows the
// string node's cleanup.
const parser_node_ops_t kOps[] = {
    {},
    {},
    PARSER_NODE_OPS(string),
    PARSER_NODE_OPS(end_of_line),
    {},
    PARSER_NODE_OPS(subtree),
    {refusing_parse, refusing_expand, refusing_help, refusing_debug,
     parser_sub_cleanup_string},
    {},
    {},
    PARSER_NODE_OPS(keyword),
};

// Actions are plain functions that cannot reach the fixture, so they write through this pointer.
// It has to be set before any parse that may run an action, because record_action dereferences it
// unconditionally.
std::string *action_log;

// Appends the end node's tag and the number of results: "show interfaces" gives "show:2;" and
// "enable" gives "other:1;", so the end of line itself is not counted. Appending means that a
// second, unwanted run would show up too.
void record_action(parser_config_t *, parser_results_t *results, void *arg) {
    *action_log += static_cast<const char *>(arg);
    *action_log += ":" + std::to_string(results->count) + ";";
}

// The parameter next is what may follow this word, and alternative is another choice at the same
// position. Mixing them up still compiles, since both have the same type. The level defaults to 0,
// and only "enable" passes another.
constexpr parser_keyword_node_t keyword(const char *text, const char *help,
                                        const parser_node_t *next,
                                        const parser_node_t *alternative,
                                        int32_t level = 0) {
    return {{kKeyword, next, alternative, help, level}, text, 0, 1, {0}, 0};
}

// show interfaces | show ip | shutdown | set <word> | limit <1-10>
// clear counters | clear arp, the clear options in a subtree
// enable, only at level 15
const parser_end_of_line_node_t eol_show = {
    {kEndOfLine, nullptr, nullptr, "", 0},
    record_action,
    const_cast<char *>("show")};
// Same action as eol_show but another tag, so the log tells which branch of the grammar ran. The
// cast is needed because the argument is a non-const pointer; record_action only reads it.
const parser_end_of_line_node_t eol_other = {
    {kEndOfLine, nullptr, nullptr, "", 0},
    record_action,
    const_cast<char *>("other")};
// Definitions run from the leaves up to kw_show, because each node takes the address of nodes that
// must already be declared.
const parser_keyword_node_t kw_ip =
    keyword("ip", "IP information", &eol_show.node, nullptr);
const parser_keyword_node_t kw_interfaces =
    keyword("interfaces", "Interface status", &eol_show.node, &kw_ip.node);
const parser_node_t str_value = {kString, &eol_other.node, nullptr, "A value",
                                 0};
const parser_node_t num_limit = {kRefusing, &eol_other.node, nullptr,
                                 "The limit", 0};
// The options in the subtree have no next node of their own. What follows them is the next node of
// sub_clear, which is eol_other.
const parser_keyword_node_t kw_arp =
    keyword("arp", "The ARP cache", nullptr, nullptr);
const parser_keyword_node_t kw_counters =
    keyword("counters", "Interface counters", nullptr, &kw_arp.node);
const parser_subtree_t clear_options = {&kw_counters.node, 40};
const parser_subtree_node_t sub_clear = {
    {kSubtree, &eol_other.node, nullptr, "", 0}, &clear_options, 0};
const parser_keyword_node_t kw_enable =
    keyword("enable", "Privileged commands", &eol_other.node, nullptr, 15);
const parser_keyword_node_t kw_clear =
    keyword("clear", "Reset things", &sub_clear.node, &kw_enable.node);
const parser_keyword_node_t kw_limit =
    keyword("limit", "Set a limit", &num_limit, &kw_clear.node);
const parser_keyword_node_t kw_set =
    keyword("set", "Set a value", &str_value, &kw_limit.node);
const parser_keyword_node_t kw_shutdown =
    keyword("shutdown", "Stop the device", &eol_other.node, &kw_set.node);
// Head of the root list, whose chain runs show, shutdown, set, limit, clear, enable. That is not
// alphabetical, so listings of it also test the sorting.
const parser_keyword_node_t kw_show =
    keyword("show", "Show things", &kw_interfaces.node, &kw_shutdown.node);
const parser_tree_t kTree = {&kw_show.node, kOps};

// The root list as a level 0 user sees it: sorted, and without "enable". A new root keyword has to
// be added here as well as to the chain.
const char *const kRootHelp =
    "    clear                 Reset things\n"
    "    limit                 Set a limit\n"
    "    set                   Set a value\n"
    "    show                  Show things\n"
    "    shutdown              Stop the device\n";

class SimpleFrontEnd : public ::testing::Test {
protected:
    // Points the log at this test's own string, which starts empty, so no test sees the actions of
    // another.
    void SetUp() override {
        t.ctx.tree = &kTree;
        action_log = &actions;
    }
    void TearDown() override { action_log = nullptr; }

    test::IoCapture io;
    test::Context t;
    std::string actions;
};

// One line of input with everything it should cause. The output is compared whole, and an empty
// actions string means that no action may run.
struct SimpleCase {
    const char *name;
    const char *line;
    int verbose;
    int status;
    const char *output;
    const char *actions;
};

class SimpleFrontEndLine : public SimpleFrontEnd,
                           public ::testing::WithParamInterface<SimpleCase> {};

TEST_P(SimpleFrontEndLine, PrintsExactlyTheMessageOfItsStatus) {
    const SimpleCase &c = GetParam();
    EXPECT_EQ(parser_parse_line_simple(c.line, &t.ctx, c.verbose), c.status);
    // The status is checked twice because the call both returns it and leaves it in the context.
    EXPECT_EQ(t.ctx.status, c.status);
    EXPECT_EQ(io.take(), c.output);
    EXPECT_EQ(actions, c.actions);
    EXPECT_EQ(t.ctx.help_collecting, 0);
}

// An ambiguous word lists only the keywords it could grow into, so "set" is missing for "sh". This
// list is framed by blank lines, as parser_display_expansions prints it, unlike the level listings
// below.
const std::string kAmbiguousChoices = std::string(
    "'sh' is ambiguous.\n\n"
    "Possible choices:\n"
    "\n"
    "    show                  Show things\n"
    "    shutdown              Stop the device\n"
    "\n");
// An unknown first word brings the whole root level, since nothing narrows the choice. The table
// keeps c_str() pointers into these strings, so they have to stay at namespace scope and outlive
// the tests.
const std::string kSyntaxChoices =
    std::string("Syntax error at 'frobnicate'\n\nPossible choices:\n") +
    kRootHelp;
// After "show" the choices are those of the next level, not of the root.
const std::string kIncompleteChoices = std::string(
    "More information is needed.\n\n"
    "Possible choices:\n"
    "    interfaces            Interface status\n"
    "    ip                    IP information\n");
// The list is the root one although the line begins with "set": the bad escape is met while the
// line is split into words, before any of them is matched.
const std::string kEscapeChoices =
    std::string("Invalid '' escape. at 'a'\n\nPossible choices:\n") + kRootHelp;

// Each status is tried quiet and verbose. Verbose changes nothing for a success or a refused
// value, where no list is added. Some literals are split in two because a hex escape takes in
// every hex digit after it: "\x9b" followed directly by "31m" would be read as one number. A lone
// 0x9b is escaped in the message, while 0x9f stays as it is when it is the second byte of a UTF-8
// character.
INSTANTIATE_TEST_SUITE_P(
    Statuses, SimpleFrontEndLine,
    ::testing::Values(
        SimpleCase{"Success", "show interfaces", 0, PARSER_SUCCESS, "\n",
                   "show:2;"},
        SimpleCase{"SuccessVerbose", "show ip", 1, PARSER_SUCCESS, "\n",
                   "show:2;"},
        SimpleCase{"Ambiguous", "sh", 0, PARSER_AMBIGUOUS,
                   "'sh' is ambiguous.\n\n", ""},
        SimpleCase{"AmbiguousVerbose", "sh", 1, PARSER_AMBIGUOUS,
                   kAmbiguousChoices.c_str(), ""},
        SimpleCase{"SyntaxError", "frobnicate", 0, PARSER_SYNTAX_ERROR,
                   "Syntax error at 'frobnicate'\n\n", ""},
        SimpleCase{"SyntaxErrorVerbose", "frobnicate", 1, PARSER_SYNTAX_ERROR,
                   kSyntaxChoices.c_str(), ""},
        SimpleCase{"Incomplete", "show", 0, PARSER_INCOMPLETE,
                   "More information is needed.\n\n", ""},
        SimpleCase{"IncompleteVerbose", "show", 1, PARSER_INCOMPLETE,
                   kIncompleteChoices.c_str(), ""},
        SimpleCase{"ResultError", "limit 99", 0, PARSER_RESULT_ERROR,
                   "Valid numbers are from 1 to 10.\n\n", ""},
        SimpleCase{"ResultErrorVerbose", "limit 99", 1, PARSER_RESULT_ERROR,
                   "Valid numbers are from 1 to 10.\n\n", ""},
        SimpleCase{"BadInput", "set a\\x", 0, PARSER_BAD_INPUT,
                   "Invalid '' escape. at 'a'\n\n", ""},
        SimpleCase{"BadInputVerbose", "set a\\x", 1, PARSER_BAD_INPUT,
                   kEscapeChoices.c_str(), ""},
        // The word is outside text: its control bytes are shown escaped,
        // so it cannot retitle, clear or recolour the terminal; UTF-8 stays.
        SimpleCase{"TitleSequenceInTheWord", "frob\x1b]0;owned\x07", 0,
                   PARSER_SYNTAX_ERROR,
                   "Syntax error at 'frob\\x1b]0;owned\\x07'\n\n", ""},
        SimpleCase{"ClearScreenInTheWord", "show \x1b[2J\x1b[H", 0,
                   PARSER_SYNTAX_ERROR, "Syntax error at '\\x1b[2J\\x1b[H'\n\n",
                   ""},
        SimpleCase{"DeleteAndBellInTheWord", "x\x7f\a\x01", 0,
                   PARSER_SYNTAX_ERROR,
                   "Syntax error at 'x\\x7f\\x07\\x01'\n\n", ""},
        SimpleCase{"C1ControlInTheWord",
                   "a\x9b"
                   "31m",
                   0, PARSER_SYNTAX_ERROR, "Syntax error at 'a\\x9b31m'\n\n",
                   ""},
        SimpleCase{"Utf8WordStaysWhole",
                   "gr\xc3\xbc\xc3\x9f"
                   "e",
                   0, PARSER_SYNTAX_ERROR,
                   "Syntax error at 'gr\xc3\xbc\xc3\x9f"
                   "e'\n\n",
                   ""},
        // A carriage return that would end the line early runs nothing.
        SimpleCase{"CarriageReturnInsideTheLine", "show \r interfaces", 0,
                   PARSER_BAD_INPUT,
                   "Carriage return inside line. at '\\x0d'\n\n", ""},
        SimpleCase{"CarriageReturnStartingAWord", "show interfaces \rx", 0,
                   PARSER_BAD_INPUT,
                   "Carriage return inside line. at '\\x0dx'\n\n", ""}),
    [](const ::testing::TestParamInfo<SimpleCase> &info) {
        // The row's name becomes part of the test name, so gtest needs it to be unique and made of
        // letters and digits.
        return std::string(info.param.name);
    });

TEST_F(SimpleFrontEnd, ATooLongLineOnAFreshContextNamesNoWord) {
    // The line has 15 characters, too many for a context made with 8. It fails before any word is
    // stored, so the message quotes nothing and the choices are those of the root.
    test::Context small(8);
    small.ctx.tree = &kTree;
    EXPECT_EQ(parser_parse_line_simple("show interfaces", &small.ctx, 1),
              PARSER_BAD_INPUT);
    EXPECT_EQ(
        io.take(),
        std::string("Line too long. at ''\n\nPossible choices:\n") + kRootHelp);
}

int hook_calls;
void caret_hook(parser_config_t *context) {
    hook_calls++;
    parser_printf("^\n");
    // The hook itself marks its work as done. The verbose answer below consists of several pieces
    // of output, and this mark keeps the caret from being printed again before the later ones.
    context->error_hook_done = 1;
}

TEST_F(SimpleFrontEnd, TheErrorHookRunsOnceBeforeTheFirstMessage) {
    // The counter is a global, so it has to be cleared in case the test is repeated in the same
    // process.
    hook_calls = 0;
    t.ctx.error_hook = caret_hook;
    EXPECT_EQ(parser_parse_line_simple("sh", &t.ctx, 1), PARSER_AMBIGUOUS);
    EXPECT_EQ(io.take(), "^\n" + kAmbiguousChoices);
    EXPECT_EQ(hook_calls, 1);
    // The next parse gives the hook its chance again.
    EXPECT_EQ(parser_parse_line_simple("show", &t.ctx, 0), PARSER_INCOMPLETE);
    EXPECT_EQ(io.take(), "^\nMore information is needed.\n\n");
    EXPECT_EQ(hook_calls, 2);
}

TEST_F(SimpleFrontEnd, APrivilegedCommandIsASyntaxErrorBelowItsLevel) {
    // The message has the same form as for an unknown word, so it does not reveal that the command
    // exists.
    EXPECT_EQ(parser_parse_line_simple("enable", &t.ctx, 0),
              PARSER_SYNTAX_ERROR);
    EXPECT_EQ(io.take(), "Syntax error at 'enable'\n\n");
    t.ctx.level = 15;
    EXPECT_EQ(parser_parse_line_simple("enable", &t.ctx, 0), PARSER_SUCCESS);
    // The log covers both calls: a single entry shows that the refused attempt ran nothing.
    EXPECT_EQ(actions, "other:1;");
}

/* ---- completion after a match-only parse ----------------------------- */

// Tokenises the line and matches every word but the last, as the editor
// does before it completes the last one.
void parse_up_to_last_word(parser_config_t *context, const char *line) {
    // A failed ASSERT leaves only this helper, not the test that called it, and gtest requires
    // such a function to return void.
    ASSERT_EQ(parser_convert_to_words(line, context), PARSER_SUCCESS);
    // For "show in" this matches "show" and stops at the list that follows it. For a single word
    // such as "s" there is nothing to match, so the stop level is the root list.
    parser_parse_words(context, 1, context->word_count - 1);
}

TEST_F(SimpleFrontEnd, CompletesTheLastWordAtTheLevelTheParseStoppedAt) {
    parse_up_to_last_word(&t.ctx, "show in");
    ASSERT_EQ(t.ctx.stop_level, &kw_interfaces.node);
    ASSERT_STREQ(t.ctx.word, "in");
    int none = 0, match = 0, possible = 0;
    // A node is returned only when exactly one candidate fits. Here "interfaces" fits "in" and
    // "ip" does not, which gives the count of 1 in none.
    const parser_node_t *single = parser_count_expansions(
        t.ctx.word, t.ctx.stop_level, &t.ctx, &none, &match, &possible);
    EXPECT_EQ(single, &kw_interfaces.node);
    EXPECT_EQ(none, 1);
    int kind = 0;
    // With no word given, the node's full text comes back and the match is reported as exact.
    EXPECT_STREQ(parser_expand_node(nullptr, single, &t.ctx, &kind),
                 "interfaces");
    EXPECT_EQ(kind, PARSER_MATCH_EXACT);
    // Matching and completing must neither run an action nor print, as the user is still typing.
    EXPECT_EQ(actions, "");
    EXPECT_EQ(io.take(), "");
}

TEST_F(SimpleFrontEnd, ListsAndPrefixesTheCandidatesOfAnAmbiguousWord) {
    parse_up_to_last_word(&t.ctx, "s");
    int none = 0, match = 0, possible = 0;
    // Three keywords fit "s", so there is no single node to return and the caller has to go by the
    // counts.
    EXPECT_EQ(parser_count_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx,
                                      &none, &match, &possible),
              nullptr);
    EXPECT_EQ(match, 3);
    char buffer[80];
    // The common prefix of set, show and shutdown ends after the first letter, so the word cannot
    // be extended.
    EXPECT_STREQ(parser_expand_maximal(t.ctx.word, t.ctx.stop_level, &t.ctx,
                                       buffer, sizeof buffer),
                 "s");
    EXPECT_EQ(
        parser_display_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx, 0), 3);
    EXPECT_EQ(io.take(),
              "\n"
              "    set                   Set a value\n"
              "    show                  Show things\n"
              "    shutdown              Stop the device\n"
              "\n");
}

TEST_F(SimpleFrontEnd, SubtreeKeywordsCompleteAsMembersOfTheLevel) {
    // The stop level here is a subtree node, so the candidates have to be found inside it. Only
    // "counters" begins with "c", and with one candidate the longest common prefix is the whole
    // word.
    parse_up_to_last_word(&t.ctx, "clear c");
    int none = 0, match = 0, possible = 0;
    const parser_node_t *single = parser_count_expansions(
        t.ctx.word, t.ctx.stop_level, &t.ctx, &none, &match, &possible);
    EXPECT_EQ(single, &kw_counters.node);
    char buffer[80];
    EXPECT_STREQ(parser_expand_maximal(t.ctx.word, t.ctx.stop_level, &t.ctx,
                                       buffer, sizeof buffer),
                 "counters");
    // An empty word fits every member, so both options are listed. The context's word is cleared
    // too, to agree with the argument.
    t.ctx.word = "";
    EXPECT_EQ(parser_display_expansions("", t.ctx.stop_level, &t.ctx, 0), 2);
    EXPECT_EQ(io.take(),
              "\n"
              "    arp                   The ARP cache\n"
              "    counters              Interface counters\n"
              "\n");
}

TEST_F(SimpleFrontEnd, AFreeWordIsListedOnlyAsAPossibleMatch) {
    parse_up_to_last_word(&t.ctx, "set v");
    int none = 0, match = 0, possible = 0;
    EXPECT_EQ(parser_count_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx,
                                      &none, &match, &possible),
              nullptr);
    // A string node takes any word but has no fixed text to compare with, so it counts as possible
    // and not as a match.
    EXPECT_EQ(match, 0);
    EXPECT_EQ(possible, 1);
    EXPECT_EQ(
        parser_display_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx, 0), 0);
    EXPECT_EQ(io.take(), "");
    // The last argument decides whether merely possible nodes are listed. With 0 the same call
    // printed nothing, not even the blank lines of the frame.
    EXPECT_EQ(
        parser_display_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx, 1), 1);
    EXPECT_EQ(io.take(), "\n    <word>                A value\n\n");
}

TEST_F(SimpleFrontEnd, PrivilegedKeywordsAreNotOffered) {
    parse_up_to_last_word(&t.ctx, "e");
    int none = 0, match = 0, possible = 0;
    EXPECT_EQ(parser_count_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx,
                                      &none, &match, &possible),
              nullptr);
    EXPECT_EQ(match, 0);
    // Even with possible matches included, a keyword above the user's level stays out of the
    // listing.
    EXPECT_EQ(
        parser_display_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx, 1), 0);
    // The line is not parsed again: the same word and stop level now yield "enable", so the level
    // is checked on each count and not fixed by the parse.
    t.ctx.level = 15;
    EXPECT_EQ(parser_count_expansions(t.ctx.word, t.ctx.stop_level, &t.ctx,
                                      &none, &match, &possible),
              &kw_enable.node);
}

}  // namespace
