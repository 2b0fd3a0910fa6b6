// What a filter's expression may cost: hostile expressions that took
// gigabytes of regcomp or regexec are refused at once with the filter's
// message, ordinary ones keep matching as they did, and the bounds on the
// line a filter matches.

#include <gtest/gtest.h>
#include <locale.h>
#include <regex.h>

#include <string>

#include "pager/pager_support.h"

namespace {

using pagertest::Bench;
using pagertest::lines;

// The expression as one quoted word of a line.
std::string quoted(const std::string &expression) {
    std::string word = "\"";
    for (char c : expression) {
        if (c == '"' || c == '\\')
            word += '\\';
        word += c;
    }
    return word + "\"";
}

std::string repeated(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; i++)
        all += text;
    return all;
}

std::string refusal(const std::string &expression, const char *reason) {
    return "Bad regular expression '" + expression + "': " + reason + ".\n\n";
}

constexpr char kTooBig[] = "Regular expression too big";

TEST(FilterBounds, CostlyExpressionsAreRefusedBeforeTheyCompile) {
    const std::string refused[] = {
        // 8.4 GB and 7.6 s in regcomp; 18.5 GB until the kernel killed it.
        "a{1,32767}",
        "(((a{0,99}){0,99}){0,99})",
        // A count above 255, in every form.
        "a{256}",
        "a{0,256}",
        "a{,300}",
        "a{1000,}",
        "a{1,0000256}",
        // Counts that multiply: nested, stacked, in a chain.
        "(a{0,50}){0,50}",
        "a{99}{99}",
        "a{0,255}b{0,255}c{0,255}",
        // Built before a count of none drops it, or a bad count refuses it.
        "(((a{8,99}{99}){0,99}){98}){0}",
        "3" + repeated("+", 44) + "{}",
        // Repetitions of what may match nothing: the ways through multiply,
        // a loop goes round for each anchor (the second took minutes).
        "a" + repeated("{,}", 40),
        "(\\b(a*b*){,}){14}",
        "((a?)*){16}",
        "(a?)*",
        "(x|)+",
        "(\\b){2,}",
        "(a?){,5}",
        // Optional copies of what may match nothing, and anchors among
        // them: glibc duplicates nodes along every path.
        "(a?){,128}",
        "\\B.{0,}{,128}",
        "(\\b.?){32}x",
        "((a?){0,13}){0,13}x",
        "\\b.?\\b.?\\b.?\\b.?\\b.?\\b.?\\b.?\\b.?(a?){100}x",
        // Groups seventeen deep, and a hundred.
        repeated("(", 17) + "a" + repeated(")", 17),
        repeated("(", 100) + "a" + repeated(")", 100),
        // Longer than 256 bytes, though each part is cheap.
        std::string(257, 'a'),
        // Left open: regcomp would still expand what the groups hold.
        "((a{0,200}){0,200}",
        // 1025 nodes: a count with no upper bound makes one copy more.
        "(e){255,}x",
        // A loop through an anchor.
        "a\\<*",
    };
    for (const std::string &expression : refused) {
        Bench bench(0);
        EXPECT_EQ(bench.run("lines 3 | include " + quoted(expression)),
                  refusal(expression, kTooBig))
            << expression;
        EXPECT_EQ(bench.status, PARSER_RESULT_ERROR) << expression;
    }
}

// Back-references make glibc's matching exponential (and "(|)(\1\1)*" has
// recursed until the stack ran out): an output filter refuses them.
TEST(FilterBounds, BackReferencesAreRefused) {
    for (const char *expression : {"(a)\\1", "(e) \\9", "\\1", "(a|b)*\\1"}) {
        Bench bench(0);
        EXPECT_EQ(bench.run("lines 3 | exclude " + quoted(expression)),
                  refusal(expression, "Invalid back reference"))
            << expression;
    }
}

TEST(FilterBounds, OrdinaryExpressionsMatchAsBefore) {
    struct Case {
        const char *line;
        std::string expected;
    };
    const Case cases[] = {
        {"lines 12 | include interface", ""},
        {"lines 12 | include ^l | count", "Number of lines: 12\n"},
        {"lines 12 | include \"ne [0-9]+0\"", "line 10\n"},
        {"lines 12 | include \"e{1,100} 1.\"", lines(10, 12)},
        {"lines 12 | include \"a{0,255}e 2\"", "line 2\n"},
        {"lines 12 | include \"(e){1,255} 2\"", "line 2\n"},  // 1022 nodes
        {"lines 12 | include \"^(li){1,100}ne 1(0|1)?$\"",
         "line 1\nline 10\nline 11\n"},
        {"lines 12 | include [[:digit:]]{2,}", lines(10, 12)},
        {"lines 12 | include 1{,2}2", "line 2\nline 12\n"},
        {"lines 12 | include 0{,}1$", "line 1\nline 11\n"},
        {"lines 12 | include 3|5", "line 3\nline 5\n"},
        {"lines 12 | include ^x|2$", "line 2\nline 12\n"},
        {"lines 12 | include \"\\\\bline\\\\b\" | count",
         "Number of lines: 12\n"},
        {"lines 12 | include \"\\\\<1\"",
         "line 1\nline 10\nline 11\nline 12\n"},
        {"lines 3 | include ()", lines(1, 3)},
        {"lines 12 | include \"(ne?)* (1?){,4}2\"", "line 2\nline 12\n"},
        {"lines 3 | include \"[]a)]|2\"", "line 2\n"},
        // A lone ')' is a character, as it was.
        {"say f(1) | include 1)", "f(1)\n"},
        {"say f(1) | include (1))", "f(1)\n"},
        {"say f(1) | include \"\\\\)$\"", "f(1)\n"},
    };
    for (const Case &c : cases) {
        Bench bench(0);
        EXPECT_EQ(bench.run(c.line), "\n" + c.expected) << c.line;
        EXPECT_EQ(bench.status, PARSER_SUCCESS) << c.line;
    }
}

// A bad expression still gets libc's own reason.
TEST(FilterBounds, BadExpressionsKeepLibcsReason) {
    struct Case {
        std::string expression;
        const char *reason;
    };
    const Case cases[] = {
        {"a\\", "Trailing backslash"},
        {"a{1", "Unmatched \\{"},
        // Sixteen ways through: a count left open adds none.
        {"(a?|b?)(a?|b?)(a?|b?)(a?|b?)(a?){1", "Unmatched \\{"},
        {"a{2,1}", "Invalid content of \\{\\}"},
        {"[a", "Unmatched [, [^, [:, [., or [="},
        {"*a", "Invalid preceding regular expression"},
        {"(a", "Unmatched ( or \\("},
    };
    for (const Case &c : cases) {
        Bench bench(0);
        EXPECT_EQ(bench.run("lines 3 | include " + quoted(c.expression)),
                  refusal(c.expression, c.reason))
            << c.expression;
    }
}

// Lines are long: a filter matches each one's first 1024 bytes, and the
// whole line goes on when it passes.
TEST(FilterBounds, AFilterMatchesALinesFirst1024Bytes) {
    const std::string head(1024, 'x');
    struct Case {
        const char *expression;
        std::string kept;
    };
    const Case cases[] = {
        {"tail", ""},
        {"x$", head + "tail\n"},
        {"^x+$", head + "tail\n"},
    };
    for (const Case &c : cases) {
        Bench bench(0);
        parser_pager_begin(bench.pager);
        ASSERT_TRUE(pager_add_filter(bench.pager, &bench.context.ctx,
                                     kPagerFilterInclude, c.expression));
        parser_printf("head\n%stail\n", head.c_str());
        parser_pager_end(bench.pager);
        EXPECT_EQ(bench.io.take(), c.kept) << c.expression;
    }
}

// In a multibyte locale a byte that begins no character is a character of
// its own: a match may start after it.  Each line is kept exactly when
// regexec finds the expression in it as typed.
TEST(FilterBounds, MatchesAfterBytesThatBeginNoCharacterAsBefore) {
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const char *lines[] = {"\xff\xfe x", "\xc3x", "a\xe2\x82x",
                           "\xc3\xa9 x", "abc",   "\xe9t\xc3\xa9",
                           "\x80 x\xc3"};
    for (const char *expression :
         {"x", "\\<x$", "\xc3\xa9", "^.b", "t.$", "[^a]x", " .*$", "\\bx"}) {
        Bench bench(0);
        parser_pager_begin(bench.pager);
        ASSERT_TRUE(pager_add_filter(bench.pager, &bench.context.ctx,
                                     kPagerFilterInclude, expression));
        regex_t typed;
        ASSERT_EQ(regcomp(&typed, expression, REG_EXTENDED | REG_NOSUB), 0);
        std::string kept;
        for (const char *line : lines) {
            parser_printf("%s\n", line);
            if (regexec(&typed, line, 0, nullptr, 0) == 0)
                kept += std::string(line) + "\n";
        }
        regfree(&typed);
        parser_pager_end(bench.pager);
        EXPECT_EQ(bench.io.take(), kept) << expression;
        EXPECT_NE(kept, "") << expression;
    }
    setlocale(LC_CTYPE, "C");
}

// Thousands of lines: the filter is compiled afresh on the way and matches
// the same.
TEST(FilterBounds, LongOutputsMatchThroughout) {
    Bench bench(0);
    EXPECT_EQ(bench.run("lines 1000 | include 7 | count"),
              "\nNumber of lines: 271\n");
    EXPECT_EQ(bench.run("lines 1000 | begin 999 | exclude x"),
              "\nline 999\nline 1000\n");
}

}  // namespace
