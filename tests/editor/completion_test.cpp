// TAB typing a completion into the row, at the keys: a dynamic node whose
// completion is another spelling of the typed word replaces it, a keyword
// typed in another letter case keeps the typed characters unless
// EDITOR_OPT_COMPLETE_CASE is on, and a completion the row could not show
// as it is (control bytes from a callback) is refused with the bell.
#include <gtest/gtest.h>

#include <string>

#include "editor_support.h"
#include "grammar_parts.h"

namespace {

using grammar_parts::kDynamic;
using grammar_parts::kEndOfLine;
using grammar_parts::kKeyword;

// What the interface names' callbacks complete every word to.
const char *completion_text = "";

// Any word may be a name: one possible match.
int names_parse(const char * /*word*/, const parser_node_t * /*node*/,
                parser_config_t *context, parser_results_t * /*results*/,
                int *match) {
    context->dyn_exact = 0;
    context->dyn_possible = 1;
    *match = PARSER_MATCH_PARTIAL;
    return 1;
}

const char *names_expand(const char * /*word*/, const parser_node_t * /*node*/,
                         parser_config_t *context, int *match) {
    context->dyn_exact = 0;
    context->dyn_possible = 1;
    context->dyn_no_match = 0;
    context->dyn_candidates[0] = completion_text;
    *match = PARSER_MATCH_PARTIAL;
    return completion_text;
}

void names_help(const parser_node_t * /*node*/, parser_config_t *context) {
    parser_display_help_text("<name>", 0, "Interface name", context);
}

void done(parser_config_t * /*context*/, parser_results_t * /*results*/,
          void * /*arg*/) {}

// clang-format off
const parser_dynamic_ops_t kNames = {names_parse, names_expand, names_help,
                                     nullptr};
// interface <name> | GigabitEthernet (a keyword of any letter case)
const parser_end_of_line_node_t eol = {
    {kEndOfLine, nullptr, nullptr, "", 0}, done, nullptr};
const parser_dynamic_node_t names = {
    {kDynamic, &eol.node, nullptr, "", 0}, &kNames};
const parser_keyword_node_t gigabit_kw = {
    {kKeyword, &eol.node, nullptr, "An interface", 0},
    "GigabitEthernet", 0, 0, {0}, 1};
const parser_keyword_node_t interface_kw = {
    {kKeyword, &names.node, &gigabit_kw.node, "Select an interface", 0},
    "interface", 0, 0, {0}, 0};
const parser_tree_t kTree = {&interface_kw.node, grammar_parts::kOps};
// clang-format on

struct TabCase {
    const char *name;
    const char *completion;  // the dynamic node's answer
    const char *keys;        // typed before TAB
    unsigned options;
    const char *line;  // the line after TAB
    bool bell;
};

void PrintTo(const TabCase &c, std::ostream *os) { *os << c.name; }

class TabKey : public testing::TestWithParam<TabCase> {};

TEST_P(TabKey, TypesTheCompletionIntoTheRow) {
    const TabCase &c = GetParam();
    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context context;
    context.ctx.tree = &kTree;
    context.ctx.error_hook = editor_show_error_caret;
    context.ctx.editor = &b.ed;
    if (c.options != 0) {
        ASSERT_EQ(editor_set_options(&b.ed, c.options), 0);
    }
    completion_text = c.completion;
    b.io.feed(std::string(c.keys) + "\t\r");
    std::string line = editor_readline(&context.ctx, &b.ed);
    std::string written = b.flush();
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(written.find('\a') != std::string::npos, c.bell) << written;
    EXPECT_EQ(written.find('\x1b'), std::string::npos);
    EXPECT_EQ(written.find('\x9b'), std::string::npos);
    // The row shows the line as it is, the cursor after it.
    std::string row = b.screen.row(0, static_cast<int>(line.size()) + 2);
    EXPECT_EQ(row, "> " + line);
    EXPECT_EQ(b.screen.cursor().col, static_cast<int>(line.size()) + 2);
}

const char *const kGi = "GigabitEthernet1/0/1";

// On a narrow row the replacement scrolls like typing: the row shows the
// visible part of the line.
TEST(TabKeyNarrow, AReplacedWordScrollsTheRow) {
    test::NoTerminal no_terminal;
    test::EditorBench b{20};
    test::Context context;
    context.ctx.tree = &kTree;
    context.ctx.editor = &b.ed;
    completion_text = kGi;
    b.io.feed("interface gi1/0/1\t\r");
    EXPECT_STREQ(editor_readline(&context.ctx, &b.ed),
                 "interface GigabitEthernet1/0/1 ");
    b.flush();
    EXPECT_EQ(b.screen.row(0, 18), b.expected_row().substr(0, 18));
}

INSTANTIATE_TEST_SUITE_P(
    Words, TabKey,
    testing::Values(
        TabCase{"another_spelling_replaces_the_word", kGi, "interface gi1/0/1",
                0, "interface GigabitEthernet1/0/1 ", false},
        TabCase{"an_extension_keeps_the_typed_characters", kGi,
                "interface Giga", 0, "interface GigabitEthernet1/0/1 ", false},
        TabCase{"another_case_keeps_the_typed_characters", kGi,
                "interface gigabitethernet1", 0,
                "interface gigabitethernet1/0/1 ", false},
        TabCase{"another_case_replaced_with_the_option", kGi,
                "interface gigabitethernet1", EDITOR_OPT_COMPLETE_CASE,
                "interface GigabitEthernet1/0/1 ", false},
        TabCase{"a_shorter_answer_replaces_the_word", "Te1",
                "interface gi1/0/1", 0, "interface Te1 ", false},
        TabCase{"an_answer_the_word_holds_adds_nothing", "GI1",
                "interface gi1/0/1", 0, "interface gi1/0/1 ", false},
        TabCase{"the_word_inside_the_line_is_replaced", kGi,
                "interface gi1/0/1\x02\x02", 0,
                "interface GigabitEthernet1/0/1 ", false},
        TabCase{"an_escape_sequence_is_refused", "eth\x1b[2J0", "interface e",
                0, "interface e", true},
        TabCase{"a_c1_control_is_refused",
                "eth\x9b"
                "2J0",
                "interface e", 0, "interface e", true},
        TabCase{"a_newline_is_refused", "eth0\nrm", "interface e", 0,
                "interface e", true},
        TabCase{"a_keyword_keeps_the_typed_case", kGi, "g", 0,
                "gigabitEthernet ", false},
        TabCase{"a_keyword_in_its_case_with_the_option", kGi, "g",
                EDITOR_OPT_COMPLETE_CASE, "GigabitEthernet ", false},
        TabCase{"a_keyword_typed_in_its_case", kGi, "Gig",
                EDITOR_OPT_COMPLETE_CASE, "GigabitEthernet ", false}),
    [](const testing::TestParamInfo<TabCase> &info) {
        return std::string(info.param.name);
    });

}  // namespace
