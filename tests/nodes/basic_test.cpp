// Keyword, string, boolean and end-of-line nodes: probe and results calls,
// completion, help lines and debug lines.
#include <ctype.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "grammar_fixture.h"
#include "support.h"

namespace {

// Builds a visible, case-sensitive keyword node that saves 42, unless the caller says otherwise.
// The node keeps the text pointer as given, so the caller's string must outlive it. {42} sets the
// first member of the value union, the unsigned 64-bit one that the tests read back.
parser_keyword_node_t keyword(const char *text, int ignore_case = 0,
                              int hidden = 0, int save = 1) {
    return {{fixture::kKeyword, nullptr, nullptr, "help", 0},
            text,
            hidden,
            save,
            {42},
            ignore_case};
}

// One word tried against one keyword. Only the expected match kind is listed, because the expected
// return value follows from it.
struct ProbeCase {
    const char *keyword;
    int ignore_case;
    const char *word;
    int match;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const ProbeCase &c, std::ostream *os) {
    *os << c.keyword << "/" << c.word;
}

class KeywordProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(KeywordProbe, MatchKindFollowsThePrefixAndCaseRules) {
    const ProbeCase &c = GetParam();
    test::Context t;
    parser_keyword_node_t kw = keyword(c.keyword, c.ignore_case);
    int match = 0;
    // A null results block makes this a probe: the call reports the match kind and has nowhere to
    // put a value.
    int accepted =
        parser_sub_parse_keyword(c.word, &kw.node, &t.ctx, nullptr, &match);
    EXPECT_EQ(match, c.match);
    // A partial match counts as accepted just like an exact one; only a match of none returns 0.
    EXPECT_EQ(accepted, c.match == PARSER_MATCH_NONE ? 0 : 1);
}

// The edges of the prefix rule: the empty word is a prefix of every text and so partial, while
// "shows" runs past the end of "show" and is none. Ignoring case changes which letters agree but
// not the length rule, so "shown" still fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordProbe,
    ::testing::Values(ProbeCase{"show", 0, "sh", PARSER_MATCH_PARTIAL},
                      ProbeCase{"show", 0, "show", PARSER_MATCH_EXACT},
                      ProbeCase{"show", 0, "SHOW", PARSER_MATCH_NONE},
                      ProbeCase{"show", 0, "shows", PARSER_MATCH_NONE},
                      ProbeCase{"show", 0, "", PARSER_MATCH_PARTIAL},
                      ProbeCase{"show", 1, "SHOW", PARSER_MATCH_EXACT},
                      ProbeCase{"show", 1, "sHo", PARSER_MATCH_PARTIAL},
                      ProbeCase{"show", 1, "shown", PARSER_MATCH_NONE}));

// Ignoring case means agreeing under the locale's tolower, for every pair
// of bytes (the probe decides most pairs without asking the locale), as
// the first byte and after matched ones.
TEST(KeywordNode, IgnoringCaseAgreesWithTolowerForEveryPairOfBytes) {
    test::Context t;
    // The empty prefix puts the pair under test at the first byte; "ab" puts it at the third,
    // after two bytes that already matched.
    for (const char *prefix : {"", "ab"}) {
        int disagreements = 0;
        // Both loops start at 1 because a zero byte would end the C string early. That leaves 255
        // * 255 = 65025 pairs for each prefix.
        for (int a = 1; a < 256; a++)
            for (int b = 1; b < 256; b++) {
                // The word ends in "x" and the text in "xy", so an agreeing pair always leaves the
                // word one byte short: partial, never exact. With prefix "ab", a = 'A' and b =
                // 'a', the word "abAx" is a proper prefix of "abaxy" once case is ignored.
                std::string word =
                    std::string(prefix) + static_cast<char>(a) + "x";
                std::string text =
                    std::string(prefix) + static_cast<char>(b) + "xy";
                // The node borrows the buffer of the string text, which lives until the end of
                // this pass of the loop.
                parser_keyword_node_t kw = keyword(text.c_str(), 1);
                int match = 0;
                parser_sub_parse_keyword(word.c_str(), &kw.node, &t.ctx,
                                         nullptr, &match);
                // The loop values stay within 1 to 255, which tolower accepts; a negative char
                // would not be a valid argument.
                bool same = tolower(a) == tolower(b);
                if ((match == PARSER_MATCH_PARTIAL) != same)
                    disagreements++;
            }
        // Disagreements are counted and checked once per prefix, so a broken rule gives one
        // failure with a total instead of thousands.
        EXPECT_EQ(disagreements, 0) << "after \"" << prefix << "\"";
    }
}

TEST(KeywordNode, ResultsCallAppendsItsValueOnlyWhenAskedTo) {
    test::Context t;
    parser_results_t block{};
    parser_keyword_node_t saved = keyword("show");
    // The last argument turns saving off, so this keyword should match without leaving an entry.
    parser_keyword_node_t silent = keyword("set", 0, 0, 0);
    int match = 0;
    EXPECT_EQ(
        parser_sub_parse_keyword("se", &silent.node, &t.ctx, &block, &match),
        1);
    // The word was accepted, yet the block stays empty. The next call uses the same block, so its
    // entry must land at index 0.
    EXPECT_EQ(block.count, 0u);
    EXPECT_EQ(
        parser_sub_parse_keyword("sh", &saved.node, &t.ctx, &block, &match), 1);
    // An assertion, not an expectation, so that entries[0] is not read when nothing was appended.
    ASSERT_EQ(block.count, 1u);
    EXPECT_EQ(block.entries[0].kind, uint32_t{PARSER_VALUE_KEYWORD});
    EXPECT_EQ(block.entries[0].value.u64, 42u);
}

TEST(KeywordNode, HiddenKeywordParsesButNeitherCompletesNorHelps) {
    test::IoCapture io;
    test::Context t;
    parser_results_t block{};
    parser_keyword_node_t kw = keyword("secret", 0, 1);
    int match = 0;
    EXPECT_EQ(
        parser_sub_parse_keyword("secret", &kw.node, &t.ctx, &block, &match),
        1);
    EXPECT_EQ(match, PARSER_MATCH_EXACT);
    EXPECT_EQ(block.count, 1u);
    // "sec" is a prefix of the text and would complete if the keyword were visible.
    EXPECT_EQ(parser_sub_expand_keyword("sec", &kw.node, &t.ctx, &match),
              nullptr);
    // match still held exact from the parse call, so reading none here shows that expansion wrote
    // it.
    EXPECT_EQ(match, PARSER_MATCH_NONE);
    parser_sub_display_help_keyword(&kw.node, &t.ctx);
    EXPECT_EQ(io.take(), "");
}

TEST(KeywordNode, ExpandOffersTheWholeTextForAnyPrefix) {
    test::Context t;
    parser_keyword_node_t kw = keyword("interface", 1);
    // The keyword ignores case, so "INTERFACE" agrees too, and the completion comes back in the
    // keyword's own spelling, not the typed one.
    for (const char *word : {"", "int", "INTERFACE"}) {
        int match = 0;
        EXPECT_STREQ(parser_sub_expand_keyword(word, &kw.node, &t.ctx, &match),
                     "interface");
        // Expansion reports exact even for "" and "int", where the parse call for the same kind of
        // prefix reports partial.
        EXPECT_EQ(match, PARSER_MATCH_EXACT);
    }
    int match = 0;
    EXPECT_EQ(parser_sub_expand_keyword("x", &kw.node, &t.ctx, &match),
              nullptr);
    EXPECT_EQ(match, PARSER_MATCH_NONE);
}

TEST(KeywordNode, FullBlockStillAcceptsTheWord) {
    test::Context t;
    parser_results_t block{};
    // Only the count is set, which is enough to make the block look full. Each type must then drop
    // its value but still accept the word.
    block.count = PARSER_MAX_RESULTS;
    parser_keyword_node_t kw = keyword("show");
    parser_node_t str = {fixture::kString, nullptr, nullptr, "", 0};
    parser_boolean_node_t boolean = {
        {fixture::kBoolean, nullptr, nullptr, "", 0}, nullptr, nullptr};
    int match = 0;
    EXPECT_EQ(
        parser_sub_parse_keyword("show", &kw.node, &t.ctx, &block, &match), 1);
    EXPECT_EQ(parser_sub_parse_string("x", &str, &t.ctx, &block, &match), 1);
    EXPECT_EQ(
        parser_sub_parse_boolean("on", &boolean.node, &t.ctx, &block, &match),
        1);
    // The count has not moved, so none of the three calls appended past the limit.
    EXPECT_EQ(block.count, uint32_t{PARSER_MAX_RESULTS});
}

TEST(StringNode, AnyWordButTheTerminatorIsAPartialMatch) {
    test::Context t;
    parser_node_t str = {fixture::kString, nullptr, nullptr, "", 0};
    // Content does not matter to a string node: digits, an empty word and a word with a space in
    // it all match, and only ever partially.
    for (const char *word : {"1500", "", "hello world"}) {
        int match = 0;
        EXPECT_EQ(parser_sub_parse_string(word, &str, &t.ctx, nullptr, &match),
                  1);
        EXPECT_EQ(match, PARSER_MATCH_PARTIAL);
    }
    int match = 0;
    // "\r" is the word that stands for the end of the line, the one an end-of-line node accepts.
    EXPECT_EQ(parser_sub_parse_string("\r", &str, &t.ctx, nullptr, &match), 0);
    EXPECT_EQ(match, PARSER_MATCH_NONE);
    EXPECT_EQ(parser_sub_expand_string("x", &str, &t.ctx, &match), nullptr);
    // Expansion has no text to offer and returns null, but still reports a partial match. match
    // was none just before, so the call itself set it.
    EXPECT_EQ(match, PARSER_MATCH_PARTIAL);
}

TEST(StringNode, ResultPointsAtTheWordItself) {
    test::Context t;
    parser_node_t str = {fixture::kString, nullptr, nullptr, "", 0};
    parser_results_t block{};
    const char *word = "eth0";
    int match = 0;
    EXPECT_EQ(parser_sub_parse_string(word, &str, &t.ctx, &block, &match), 1);
    ASSERT_EQ(block.count, 1u);
    EXPECT_EQ(block.entries[0].kind, uint32_t{PARSER_VALUE_STRING});
    // This compares pointers, not characters: the entry refers to the caller's word, which must
    // therefore stay alive as long as the block is read.
    EXPECT_EQ(block.entries[0].value.string, word);
}

// A null text stands for the default, "on" or "off". value is checked only when a match is
// expected, so the 0 in the other rows means nothing.
struct BooleanCase {
    const char *true_text;
    const char *false_text;
    const char *word;
    int match;
    uint32_t value;
};

class BooleanParse : public ::testing::TestWithParam<BooleanCase> {};

// Runs each case through both the parse and the expand call, which must report the same match
// kind.
TEST_P(BooleanParse, OneAgreeingTextIsExactBothOrNeitherIsNone) {
    const BooleanCase &c = GetParam();
    test::Context t;
    parser_boolean_node_t node = {{fixture::kBoolean, nullptr, nullptr, "", 0},
                                  c.true_text,
                                  c.false_text};
    parser_results_t block{};
    int match = 0;
    int accepted =
        parser_sub_parse_boolean(c.word, &node.node, &t.ctx, &block, &match);
    EXPECT_EQ(match, c.match);
    int expand_match = 0;
    const char *text =
        parser_sub_expand_boolean(c.word, &node.node, &t.ctx, &expand_match);
    EXPECT_EQ(expand_match, c.match);
    if (c.match == PARSER_MATCH_NONE) {
        EXPECT_EQ(accepted, 0);
        EXPECT_EQ(block.count, 0u);
        EXPECT_EQ(text, nullptr);
        // A word that is not accepted leaves no entry, so there is no value or completion left to
        // check.
        return;
    }
    EXPECT_EQ(accepted, 1);
    ASSERT_EQ(block.count, 1u);
    EXPECT_EQ(block.entries[0].kind, uint32_t{PARSER_VALUE_BOOLEAN});
    EXPECT_EQ(block.entries[0].value.u32, c.value);
    // Each text falls back on its own, so a node may set one and leave the other at its default.
    const char *t_text = c.true_text ? c.true_text : "on";
    const char *f_text = c.false_text ? c.false_text : "off";
    // The completion is the whole text of the side that was chosen: "en" gives "enable", with
    // value 1.
    EXPECT_STREQ(text, c.value ? t_text : f_text);
}

// "o" begins both "on" and "off" and is none, while "of" begins only "off" and is exact. "yes"
// equals one text in full but also begins "yesterday", so it is still none; "yest" settles on the
// false text. Case is never ignored, so "ON" fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, BooleanParse,
    ::testing::Values(
        BooleanCase{nullptr, nullptr, "on", PARSER_MATCH_EXACT, 1},
        BooleanCase{nullptr, nullptr, "of", PARSER_MATCH_EXACT, 0},
        BooleanCase{nullptr, nullptr, "off", PARSER_MATCH_EXACT, 0},
        BooleanCase{nullptr, nullptr, "o", PARSER_MATCH_NONE, 0},
        BooleanCase{nullptr, nullptr, "", PARSER_MATCH_NONE, 0},
        BooleanCase{nullptr, nullptr, "ON", PARSER_MATCH_NONE, 0},
        BooleanCase{"enable", "disable", "en", PARSER_MATCH_EXACT, 1},
        BooleanCase{"yes", "yesterday", "yes", PARSER_MATCH_NONE, 0},
        BooleanCase{"yes", "yesterday", "yest", PARSER_MATCH_EXACT, 0}));

// What the action saw when it ran, including the output written up to that moment, which is how
// the test tells the order of newline and action.
struct Recorded {
    std::string output_before;
    const parser_results_t *block = nullptr;
    void *arg = nullptr;
    int calls = 0;
};

// The action's own argument is among the things checked, so it reaches the record and the capture
// through these globals instead. They point at locals of the test that sets them, and must be set
// before a results call.
Recorded *recorded = nullptr;
test::IoCapture *capture = nullptr;

void remember(parser_config_t *, parser_results_t *results, void *arg) {
    recorded->output_before = capture->output();
    recorded->block = results;
    recorded->arg = arg;
    recorded->calls++;
}

TEST(EndOfLineNode, ResultsCallWritesTheNewlineThenRunsTheAction) {
    test::IoCapture io;
    test::Context t;
    Recorded r;
    recorded = &r;
    capture = &io;
    int arg = 0;
    parser_end_of_line_node_t eol = {
        {fixture::kEndOfLine, nullptr, nullptr, "", 0}, remember, &arg};
    parser_results_t block{};
    int match = 0;
    // With a null block the call only probes: it matches, but writes no newline and does not run
    // the action.
    EXPECT_EQ(
        parser_sub_parse_end_of_line("\r", &eol.node, &t.ctx, nullptr, &match),
        1);
    EXPECT_EQ(match, PARSER_MATCH_EXACT);
    EXPECT_EQ(io.output(), "");
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(
        parser_sub_parse_end_of_line("\r", &eol.node, &t.ctx, &block, &match),
        1);
    EXPECT_EQ(r.calls, 1);
    // The newline was already in the output when the action ran, so whatever an action prints
    // starts on a fresh line.
    EXPECT_EQ(r.output_before, "\n");
    EXPECT_EQ(r.block, &block);
    EXPECT_EQ(r.arg, &arg);
    // The action receives the block, but the end-of-line node adds no entry of its own.
    EXPECT_EQ(block.count, 0u);
    // A block is passed here too, so it is the wrong word alone that keeps the action from running
    // a second time.
    EXPECT_EQ(
        parser_sub_parse_end_of_line("x", &eol.node, &t.ctx, &block, &match),
        0);
    EXPECT_EQ(match, PARSER_MATCH_NONE);
    EXPECT_EQ(r.calls, 1);
}

TEST(EndOfLineNode, WithoutAnActionOnlyTheNewlineIsWritten) {
    test::IoCapture io;
    test::Context t;
    parser_end_of_line_node_t eol = {
        {fixture::kEndOfLine, nullptr, nullptr, "", 0}, nullptr, nullptr};
    parser_results_t block{};
    int match = 0;
    EXPECT_EQ(
        parser_sub_parse_end_of_line("\r", &eol.node, &t.ctx, &block, &match),
        1);
    EXPECT_EQ(io.take(), "\n");
    // There is no completion for the end of the line, and the match kind is partial, although
    // parsing the same word gave exact.
    EXPECT_EQ(parser_sub_expand_end_of_line("\r", &eol.node, &t.ctx, &match),
              nullptr);
    EXPECT_EQ(match, PARSER_MATCH_PARTIAL);
}

TEST(NodeHelpAndDebug, LinesAndTextsOfTheFourTypes) {
    test::IoCapture io;
    test::Context t;
    parser_keyword_node_t kw = keyword("show");
    parser_node_t str = {fixture::kString, nullptr, nullptr, "A name", 0};
    // Only the false text is set, so the help and debug lines below must show the default "on"
    // beside "no".
    parser_boolean_node_t boolean = {
        {fixture::kBoolean, nullptr, nullptr, "Switch", 0}, nullptr, "no"};
    parser_end_of_line_node_t eol = {
        {fixture::kEndOfLine, nullptr, nullptr, "ignored", 0},
        nullptr,
        nullptr};
    parser_sub_display_help_keyword(&kw.node, &t.ctx);
    parser_sub_display_help_string(&str, &t.ctx);
    parser_sub_display_help_boolean(&boolean.node, &t.ctx);
    parser_sub_display_help_end_of_line(&eol.node, &t.ctx);
    // Each line is four spaces, the syntax padded to 22 columns, then the help text: "show" gets
    // 18 spaces and "<carriage return>" gets 5. A boolean takes one line per text, and the
    // end-of-line node prints fixed wording instead of its own help.
    EXPECT_EQ(io.take(),
              "    show                  help\n"
              "    <word>                A name\n"
              "    on                    Switch\n"
              "    no                    Switch\n"
              "    <carriage return>     Completes command\n");
    parser_sub_display_debug_keyword(&kw.node);
    parser_sub_display_debug_string(&str);
    parser_sub_display_debug_boolean(&boolean.node);
    parser_sub_display_debug_end_of_line(&eol.node);
    // The earlier take emptied the capture, so only the debug lines are left here.
    EXPECT_EQ(io.take(),
              "NODE: Keyword show\n"
              "NODE: String\n"
              "NODE: Boolean true=on, false=no\n"
              "NODE: End of line\n");
}

TEST(NodeHelpAndDebug, ANodeWithoutHelpTextShowsAnEmptyOne) {
    test::IoCapture io;
    test::Context t;
    parser_node_t str = {fixture::kString, nullptr, nullptr, nullptr, 0};
    parser_sub_display_help_string(&str, &t.ctx);
    // The padding is still written when the help is null, so the line ends in spaces before its
    // newline.
    EXPECT_EQ(io.take(), "    <word>                \n");
}

// Found by the grammar-tree fuzz target: the number and network types passed a
// null help on and crashed the listing.
TEST(NodeHelpAndDebug, EveryTypeListsANullHelpAsAnEmptyOne) {
    const parser_unsigned_number_node_t number = {
        {7, nullptr, nullptr, nullptr, 0}, 10, 1};
    const parser_signed_number_node_t signed_number = {
        {8, nullptr, nullptr, nullptr, 0}, 10, -1};
    const parser_address_node_t address = {
        {10, nullptr, nullptr, nullptr, 0}, 10, 1};
    const parser_ipaddress_node_t ip = {{11, nullptr, nullptr, nullptr, 0}, 0};
    const parser_node_t bare = {12, nullptr, nullptr, nullptr, 0};
    // Pairs each help function with a node of its type and the syntax text it should print. The
    // last two take a plain node with no fields beyond the common ones.
    const struct {
        parser_display_help_fn *help;
        const parser_node_t *node;
        const char *line;
    } kCases[] = {
        {parser_sub_display_help_unsigned_number, &number.node, "<number>"},
        {parser_sub_display_help_signed_number, &signed_number.node,
         "<number>"},
        {parser_sub_display_help_address, &address.node, "<address>"},
        {parser_sub_display_help_ipaddress, &ip.node, "<ip address>"},
        {parser_sub_display_help_ipmask, &bare, "<ip mask | prefix length>"},
        {parser_sub_display_help_ethaddress, &bare, "<Ethernet address>"},
    };
    for (const auto &c : kCases) {
        // A fresh capture for each case, so the positions checked below count from the start of
        // that type's own line.
        test::IoCapture io;
        test::Context t;
        c.help(c.node, &t.ctx);
        std::string out = io.take();
        // Position 4 is right after the four-space indent.
        EXPECT_EQ(out.find(c.line), 4u) << out;
        EXPECT_EQ(out.back(), '\n') << c.line;
        // Starting just past the syntax, at index 12 for "<number>", the first character that is
        // not a space must be the final newline. A placeholder such as "(null)" printed for the
        // missing help would be found first and fail.
        EXPECT_EQ(out.find_first_not_of(' ', 4 + strlen(c.line)),
                  out.size() - 1)
            << c.line;  // nothing after the syntax but the padding
    }
}

}  // namespace
