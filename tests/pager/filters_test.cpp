// Output filters: each filter and chains of them, quoting, bad filters
// that run nothing, and the pager seeing the filtered output.

#include <gtest/gtest.h>

#include "pager/pager_support.h"

namespace {

using pagertest::Bench;
using pagertest::lines;

TEST(Filters, EachFilterAndChains) {
    struct Case {
        const char *line;
        std::string expected;
    };
    const Case cases[] = {
        {"lines 12 | include 1", "line 1\nline 10\nline 11\nline 12\n"},
        {"lines 12 | exclude 1", lines(2, 9)},
        {"lines 12 | begin ^line 9$", "\n"},  // one word: "^line" fails
        {"lines 12 | begin 9", lines(9, 12)},
        {"lines 12 | count", "Number of lines: 12\n"},
        {"lines 12 | include 1 | exclude 0", "line 1\nline 11\nline 12\n"},
        {"lines 12 | include 1 | count", "Number of lines: 4\n"},
        {"lines 12 | inc \"e (1|5)$\"", "line 1\nline 5\n"},
        {"lines 12 | begin 1. | exclude 2", "line 10\nline 11\n"},
        {"lines 3 | i [23]", "line 2\nline 3\n"},
        {"say \"a|b\" | include a", "a|b\n"},
        {"say \"|\" | count", "Number of lines: 1\n"},
    };
    for (const Case &c : cases) {
        Bench bench(0);
        std::string out = bench.run(c.line);
        // The unquoted space makes "9$" a second word, which the filter refuses. This case is
        // picked out by its text and checked by status alone; its expected string is never
        // compared.
        if (std::string(c.line).find("^line") != std::string::npos) {
            EXPECT_EQ(bench.status, PARSER_SYNTAX_ERROR) << c.line;
            continue;
        }
        // The newline that ends the command's own line is not filtered.
        EXPECT_EQ(out, "\n" + c.expected) << c.line;
        EXPECT_EQ(bench.status, PARSER_SUCCESS) << c.line;
    }
}

// A command that runs puts out a newline first, as the cases above show. The texts expected here
// start with the message itself, so even that newline would fail the comparison.
TEST(Filters, BadFiltersPrintTheirMessageAndRunNothing) {
    struct Case {
        const char *line;
        int status;
        std::string expected;
    };
    const Case cases[] = {
        {"lines 3 | include (", PARSER_RESULT_ERROR,
         "Bad regular expression '(': Unmatched ( or \\(.\n\n"},
        {"lines 3 | grep x", PARSER_SYNTAX_ERROR,
         "Syntax error at `grep'.\n\n"},
        {"lines 3 | include", PARSER_INCOMPLETE,
         "More information is needed.\n\n"},
        {"lines 3 | count | include x", PARSER_SYNTAX_ERROR,
         "Syntax error at `|'.\n\n"},
        {"lines 3 |", PARSER_INCOMPLETE, "More information is needed.\n\n"},
        // The expression is outside text: its control bytes are escaped.
        {"lines 3 | include \"(\x1b]0;owned\x07\"", PARSER_RESULT_ERROR,
         "Bad regular expression '(\\x1b]0;owned\\x07': Unmatched ( or "
         "\\(.\n\n"},
        {"lines 3 | grep \x1b[2J", PARSER_SYNTAX_ERROR,
         "Syntax error at `grep'.\n\n"},
        {"lines 3 | include x \x1b[2J", PARSER_SYNTAX_ERROR,
         "Syntax error at `\\x1b[2J'.\n\n"},
        // A carriage return that would end the line early, in the command
        // or in the filters: nothing runs.
        {"lines 3 \r | count", PARSER_BAD_INPUT,
         "Carriage return inside line.\n\n"},
        {"lines 3 | include x \r y", PARSER_BAD_INPUT,
         "Carriage return inside line.\n\n"},
    };
    for (const Case &c : cases) {
        Bench bench(0);
        EXPECT_EQ(bench.run(c.line), c.expected) << c.line;
        EXPECT_EQ(bench.status, c.status) << c.line;
    }
}

// The bad word stands before the "|", and the message comes out whole: count neither swallows it
// nor adds a "Number of lines" of its own.
TEST(Filters, CommandErrorsAreTheCommandsOwn) {
    Bench bench(0);
    EXPECT_EQ(bench.run("lines x | count"), "Syntax error at `x'.\n\n");
    EXPECT_EQ(bench.status, PARSER_SYNTAX_ERROR);
}

TEST(Filters, ThePagerSeesTheFilteredOutput) {
    Bench bench(4);
    EXPECT_EQ(bench.run("lines 30 | include 2", "q"),
              "\nline 2\nline 12\n--More--\r        \r");
}

TEST(Filters, LastLineWithoutNewlineIsFilteredToo) {
    Bench bench(0);
    parser_pager_begin(bench.pager);
    ASSERT_TRUE(pager_add_filter(bench.pager, &bench.context.ctx,
                                 kPagerFilterInclude, "b"));
    // The "b" has no newline to complete it, so it must come out by the time the pager ends, and
    // without a newline added.
    parser_printf("a\nb");
    parser_pager_end(bench.pager);
    EXPECT_EQ(bench.io.take(), "b");
    EXPECT_EQ(bench.pager->filter_count, 0);  // filters last one command
}

// No line holds an x, so nine excludes pass everything and only the number of filters is tested.
// The tenth is refused before the command prints anything.
TEST(Filters, NineFiltersAtMost) {
    Bench bench(0);
    std::string line = "lines 3";
    for (int i = 0; i < 9; i++)
        line += " | exclude x";
    EXPECT_EQ(bench.run(line), "\n" + lines(1, 3));
    EXPECT_EQ(bench.run(line + " | include x"), "Too many filters.\n\n");
}

}  // namespace
