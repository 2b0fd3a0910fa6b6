// The pager's front end in the editor: '?' and TAB after "|" work on the
// filters, '?' after a complete command lists "|", and a line without "|"
// reads and parses as the editor's own front end does.

#include <gtest/gtest.h>

#include <vector>

#include "pager/pager_support.h"

namespace {

struct KeysBench : pagertest::Bench, pagertest::EditorRecord {
    KeysBench() : Bench(0) {}
    // Types the keys (ending the line) and returns everything written.
    std::string type(const std::string &keys) {
        io.feed(keys);
        status = parser_pager_read_and_parse(pager, &context.ctx, &editor);
        return io.take();
    }
};

const std::string kPipeLine = "    |                     Output modifiers\n";

TEST(PagerKeys, HelpAfterACompleteCommandListsThePipe) {
    KeysBench bench;
    std::string out = bench.type("lines 3 ?\r");
    EXPECT_NE(out.find("\n    <carriage return>     Completes command\n" +
                       kPipeLine + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(bench.status, PARSER_SUCCESS);
    // Where the command cannot end, no "|".
    out = bench.type("lines ?\r");
    EXPECT_NE(out.find("    <number>              How many\n\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find(kPipeLine), std::string::npos);
}

TEST(PagerKeys, HelpAndCompletionAfterThePipe) {
    KeysBench bench;
    std::string out = bench.type("lines 12 | ?\r");
    EXPECT_NE(out.find("\n    begin                 Begin with the line that "
                       "matches\n"
                       "    count                 Count the lines of the "
                       "output\n"
                       "    exclude               Exclude lines that match\n"
                       "    include               Include lines that match\n"
                       "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(bench.status, PARSER_INCOMPLETE);
    out = bench.type("lines 12 | inc\t1?\r");
    EXPECT_NE(out.find("> lines 12 | include 1"), std::string::npos) << out;
    EXPECT_NE(out.find("    <regex>               Regular expression (POSIX "
                       "extended)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.substr(out.size() - 32),
              "line 1\nline 10\nline 11\nline 12\n\n");
}

TEST(PagerKeys, PipeInQuotesIsText) {
    KeysBench bench;
    std::string out = bench.type("say \"a | b\"\r");
    EXPECT_EQ(out.substr(out.size() - 7), "a | b\n\n");
}

// The three readers of a line's quotes agree: the tokenizer (an open
// quote refused at Enter, and the "|" that starts the filters there), the
// editor's quote flag ('?' an ordinary character inside quotes) and the
// key hook's scan for "|" ('?' then lists the filters).
struct QuotingCase {
    const char *line;  // typed, then '?'
    bool open;         // the line ends inside quotes
    bool pipe;         // a "|" starts filters
};

void PrintTo(const QuotingCase &q, std::ostream *os) {
    *os << "[" << q.line << "]";
}

class Quoting : public testing::TestWithParam<QuotingCase> {};

TEST_P(Quoting, TheTokenizerTheEditorAndThePipeScanAgree) {
    const QuotingCase &q = GetParam();
    test::Context words;
    int status = parser_convert_to_words(q.line, &words.ctx);
    if (q.open) {
        EXPECT_EQ(status, PARSER_BAD_INPUT);
        EXPECT_STREQ(words.ctx.error_text, "No closing quote found in line.");
    } else {
        ASSERT_EQ(status, PARSER_SUCCESS) << words.ctx.error_text;
        EXPECT_EQ(pager_pipe_word(&words.ctx, q.line) >= 0, q.pipe);
    }

    KeysBench bench;
    std::string out = bench.type(std::string(q.line) + "?\r");
    EXPECT_EQ(bench.editor.in_quotes, q.open ? 1 : 0);
    std::string line(bench.editor.line, bench.editor.line_len);
    EXPECT_EQ(line.back() == '?', q.open) << line;
    const bool filters_listed =
        out.find(" Count the lines of the output\n") != std::string::npos;
    EXPECT_EQ(filters_listed, q.pipe && !q.open) << out;
    const bool command_listed = out.find("\n" + kPipeLine) != std::string::npos;
    EXPECT_EQ(command_listed, !q.pipe && !q.open) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Quoting,
    testing::Values(QuotingCase{R"(say "a\"b" | )", false, true},
                    QuotingCase{R"(say a\\ | )", false, true},
                    QuotingCase{R"(say "unclosed | )", true, false},
                    QuotingCase{R"(say "a\\" | )", false, true},
                    QuotingCase{R"(say a\" | )", false, true},
                    QuotingCase{R"(say \\\" | )", false, true},
                    QuotingCase{R"(say "a\\\"" | )", false, true},
                    QuotingCase{R"(say "" | )", false, true},
                    QuotingCase{R"(say "a | b" )", false, false},
                    QuotingCase{R"(say "a\"|b" )", false, false},
                    QuotingCase{R"(say "a\" | b" )", false, false},
                    QuotingCase{R"(say a\\"b | c" )", false, false},
                    QuotingCase{R"(say a\\"b | c )", true, false},
                    QuotingCase{R"(say |"" )", false, false},
                    QuotingCase{R"(say ""| )", false, false}));

// A "|" after an escaped quote, inside the quotes, is text, and after
// "a\\" the quotes are closed: the lone "|" after them starts the filters,
// for TAB at the keys and at Enter alike.
struct PipeCase {
    const char *keys;
    const char *line;  // as the editor returns it
    const char *tail;  // the end of the output
};

void PrintTo(const PipeCase &p, std::ostream *os) {
    *os << "[" << p.line << "]";
}

class PipesAfterEscapes : public testing::TestWithParam<PipeCase> {};

TEST_P(PipesAfterEscapes, StartTheFiltersOnlyOutsideQuotes) {
    const PipeCase &p = GetParam();
    KeysBench bench;
    std::string out = bench.type(p.keys);
    EXPECT_STREQ(bench.editor.line, p.line);
    EXPECT_EQ(bench.status, PARSER_SUCCESS);
    const std::string tail = p.tail;
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PipesAfterEscapes,
    testing::Values(PipeCase{"say \"a\\\"|b\" | inc\tb\r",
                             "say \"a\\\"|b\" | include b", "b\na\"|b\n\n"},
                    PipeCase{"say \"a\\\"|b\" | include x\r",
                             "say \"a\\\"|b\" | include x", "include x\n\n"},
                    PipeCase{"say \"a\\\\\" | inc\ta\r",
                             "say \"a\\\\\" | include a", "a\na\\\n\n"}));

TEST(PagerKeys, ErrorsInTheFiltersAreMarkedInTheLine) {
    KeysBench bench;
    EXPECT_EQ(bench.type("lines 3 | grep x\r"),
              "> lines 3 | grep x\n            ^\nSyntax error at `grep'.\n\n");
    EXPECT_EQ(bench.status, PARSER_SYNTAX_ERROR);
}

TEST(PagerKeys, WithoutAPipeTheLineIsTheEditors) {
    KeysBench bench;
    EXPECT_EQ(bench.type("lines 2\r"), "> lines 2\nline 1\nline 2\n\n");
    EXPECT_EQ(bench.type("lines x\r"),
              "> lines x\n        ^\nSyntax error at `x'.\n\n");
}

// A client hook that changes the grammar during the read (the demo's
// suspend hook ends a configuration mode) keeps its change.
const parser_tree_t kSayTree = {&pagertest::kSay.node, pagertest::kOps};
parser_config_t *hooked_context;

void switch_to_say() { hooked_context->tree = &kSayTree; }

TEST(PagerKeys, AGrammarTheClientSetsDuringTheReadStays) {
    KeysBench bench;
    hooked_context = &bench.context.ctx;
    bench.editor.idle_hook = switch_to_say;
    EXPECT_EQ(bench.type("lines 2\r"),
              "> lines 2\n  ^\nSyntax error at `lines'.\n\n");
    EXPECT_EQ(bench.context.ctx.tree, &kSayTree);
}

}  // namespace
