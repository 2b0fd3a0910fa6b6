// The replay grammar's loader: every construct of the text format parses
// the lines it should, refuses the ones it should, and the mode commands
// switch the context's tree.
#include "grammar_loader.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "cliparse.h"

namespace {

// Covers each construct of the format in few lines. "show ip route" is both a command and the
// start of a longer one, "password" is a required option, and the empty line must be skipped.
// Modes without lines of their own still get "exit" and "end" from "any".
const char kGrammar[] =
    "!builtin any exit\n"
    "!builtin exec configure terminal\n"
    "exec show ip route\n"
    "exec show ip route prefix <ipv4> <mask>\n"
    "exec show interfaces <word> [brief] [counters]\n"
    "exec ping <ipv4> [count:<uint:1-10000>] [source:<ipv4>] [verbose]\n"
    "exec clock <int:-23-23> <onoff>\n"
    "config interface ethernet <uint:1-48> => if\n"
    "config username <word> password:<word> [privilege:<uint:0-15>]\n"
    "config banner motd <line>\n"
    "config mac static <mac>\n"
    "any end\n"
    "\n"
    "if shutdown\n"
    "if description <line>\n";

// These three functions stand in for a terminal: output is dropped and no input arrives, since the
// tests hand whole lines to parser_parse_string.
int put(int c) { return c & 0xff; }
int print(const char *, va_list) { return 0; }
int get() { return -1; }

class GrammarLoader : public ::testing::Test {
protected:
    void SetUp() override {
        parser_io_vector_t io = {get, put, print};
        parser_io_vector_set(&io);
        // A failed load stops here, and the test body is then not run with an unusable tree.
        ASSERT_TRUE(grammar_.load(kGrammar, strlen(kGrammar)))
            << grammar_.error();
        parser_init_config(&ctx_);
        ctx_.buffer = buffer_;
        ctx_.buffer_size = sizeof buffer_;
        ctx_.level = 15;
    }
    // The vector is set for the whole process, so it is taken back after each test.
    void TearDown() override { parser_io_vector_set(nullptr); }

    // Parses the line in the mode with results; returns the status.
    int run(const char *line, bench::Mode mode) {
        // Set anew for each line, because an earlier command may have switched the tree. The flag
        // is static and would otherwise carry over too.
        ctx_.tree = grammar_.tree(mode);
        bench::Grammar::missing_required = 0;
        return parser_parse_string(line, &ctx_, 0);
    }
    // Identifies the mode by the tree's address, which works because actions switch to entries of
    // the same Grammar. MODE_COUNT means a tree that does not belong to grammar_, which no case
    // expects.
    bench::Mode mode_now() const {
        for (int m = 0; m < bench::MODE_COUNT; m++)
            if (ctx_.tree == grammar_.tree(static_cast<bench::Mode>(m)))
                return static_cast<bench::Mode>(m);
        return bench::MODE_COUNT;
    }

    // ctx_ points into grammar_ and buffer_; the three are created together for each test, so no
    // state passes from one case to the next.
    bench::Grammar grammar_;
    parser_config_t ctx_;
    char buffer_[256];
};

// For a line that is refused, after equals mode, which checks that errors leave the tree alone.
struct LineCase {
    const char *line;
    bench::Mode mode;
    int status;
    bench::Mode after;  // mode once the line is done
};

class Lines : public GrammarLoader,
              public ::testing::WithParamInterface<LineCase> {};

// mode_now reads the context that run() has just used, so the order of the checks matters. The
// flag must stay 0, as none of these lines leaves out a required keyword.
TEST_P(Lines, ParseAsTheFormatDefines) {
    const LineCase &c = GetParam();
    EXPECT_EQ(run(c.line, c.mode), c.status) << c.line;
    EXPECT_EQ(mode_now(), c.after) << c.line;
    EXPECT_EQ(bench::Grammar::missing_required, 0) << c.line;
}

using bench::MODE_CONFIG;
using bench::MODE_EXEC;
using bench::MODE_IF;

// The status shows where a line fails. A number out of range or an unknown word is a syntax error,
// while a mask with a gap or a short MAC address is a result error. "e" is ambiguous in the
// interface mode because both "exit" and "end" begin with it, and "shutdown" fails in config
// because it belongs to another tree.
INSTANTIATE_TEST_SUITE_P(
    Replay, Lines,
    ::testing::Values(
        // keywords: unique prefixes in any case; a path that is a command
        // and the beginning of a longer one
        LineCase{"SH IP RO", MODE_EXEC, PARSER_SUCCESS, MODE_EXEC},
        LineCase{"show ip route prefix 10.0.0.0 255.255.0.0", MODE_EXEC,
                 PARSER_SUCCESS, MODE_EXEC},
        LineCase{"show ip route prefix 10.0.0.0", MODE_EXEC, PARSER_INCOMPLETE,
                 MODE_EXEC},
        // a netmask with a gap is refused when its value is stored
        LineCase{"show ip route prefix 10.0.0.0 255.0.255.0", MODE_EXEC,
                 PARSER_RESULT_ERROR, MODE_EXEC},
        LineCase{"show ip route prefix 10.0.0.0 255.255.255.255", MODE_EXEC,
                 PARSER_SUCCESS, MODE_EXEC},
        // options: any order, abbreviated, each at most once
        LineCase{"ping 10.1.1.1", MODE_EXEC, PARSER_SUCCESS, MODE_EXEC},
        LineCase{"ping 10.1.1.1 verbose count 5", MODE_EXEC, PARSER_SUCCESS,
                 MODE_EXEC},
        LineCase{"ping 10.1.1.1 so 1.2.3.4 v co 9", MODE_EXEC, PARSER_SUCCESS,
                 MODE_EXEC},
        LineCase{"ping 10.1.1.1 count 5 count 6", MODE_EXEC,
                 PARSER_SYNTAX_ERROR, MODE_EXEC},
        LineCase{"ping 10.1.1.1 count", MODE_EXEC, PARSER_INCOMPLETE,
                 MODE_EXEC},
        LineCase{"ping 10.1.1.1 count 10001", MODE_EXEC, PARSER_SYNTAX_ERROR,
                 MODE_EXEC},
        LineCase{"show interfaces eth0 counters brief", MODE_EXEC,
                 PARSER_SUCCESS, MODE_EXEC},
        // signed ranges and on/off
        LineCase{"clock -23 on", MODE_EXEC, PARSER_SUCCESS, MODE_EXEC},
        LineCase{"clock -24 on", MODE_EXEC, PARSER_SYNTAX_ERROR, MODE_EXEC},
        LineCase{"clock 0 maybe", MODE_EXEC, PARSER_SYNTAX_ERROR, MODE_EXEC},
        // rest of the line, quoted or not
        LineCase{"banner motd \"hello world\" again", MODE_CONFIG,
                 PARSER_SUCCESS, MODE_CONFIG},
        LineCase{"banner motd", MODE_CONFIG, PARSER_INCOMPLETE, MODE_CONFIG},
        LineCase{"mac static 00:11:22:33:44:55", MODE_CONFIG, PARSER_SUCCESS,
                 MODE_CONFIG},
        LineCase{"mac static 00:11:22:33:44", MODE_CONFIG, PARSER_RESULT_ERROR,
                 MODE_CONFIG},
        // modes: entering, exit one level up, end back to exec; errors
        // never change the mode
        LineCase{"conf t", MODE_EXEC, PARSER_SUCCESS, MODE_CONFIG},
        LineCase{"int eth 3", MODE_CONFIG, PARSER_SUCCESS, MODE_IF},
        LineCase{"int eth 49", MODE_CONFIG, PARSER_SYNTAX_ERROR, MODE_CONFIG},
        LineCase{"exit", MODE_IF, PARSER_SUCCESS, MODE_CONFIG},
        LineCase{"exit", MODE_CONFIG, PARSER_SUCCESS, MODE_EXEC},
        LineCase{"exit", MODE_EXEC, PARSER_SUCCESS, MODE_EXEC},
        LineCase{"end", MODE_IF, PARSER_SUCCESS, MODE_EXEC},
        LineCase{"e", MODE_IF, PARSER_AMBIGUOUS, MODE_IF},
        LineCase{"shutdown", MODE_CONFIG, PARSER_SYNTAX_ERROR, MODE_CONFIG},
        LineCase{"desc uplink to core", MODE_IF, PARSER_SUCCESS, MODE_IF}));

// An option list accepts its entries in any order and cannot insist on one, so the parse succeeds
// in all three cases and only the flag tells them apart.
TEST_F(GrammarLoader, RequiredKeywordsAreCheckedByTheAction) {
    EXPECT_EQ(run("username bob password x privilege 3", MODE_CONFIG),
              PARSER_SUCCESS);
    EXPECT_EQ(bench::Grammar::missing_required, 0);
    // The required keyword may come second and be abbreviated: "pass" enters the same subtree as
    // "password".
    EXPECT_EQ(run("username bob privilege 3 pass x", MODE_CONFIG),
              PARSER_SUCCESS);
    EXPECT_EQ(bench::Grammar::missing_required, 0);
    // With no password at all the status is still a success; the action sets the flag.
    EXPECT_EQ(run("username bob privilege 3", MODE_CONFIG), PARSER_SUCCESS);
    EXPECT_EQ(bench::Grammar::missing_required, 1);
}

TEST_F(GrammarLoader, ExactValuesRefuseWhatTheLibraryNodesAccept) {
    // The library's nodes: three octets, a fifth group after the fourth
    // dot, and an abbreviated "off" all pass.
    EXPECT_EQ(run("ping 10.0.0", MODE_EXEC), PARSER_SUCCESS);
    EXPECT_EQ(run("ping 10.0.0.1.5", MODE_EXEC), PARSER_SUCCESS);
    EXPECT_EQ(run("clock 1 of", MODE_EXEC), PARSER_SUCCESS);

    // A second grammar from the same text, so that the only difference is the choice of node
    // types.
    bench::Grammar exact;
    ASSERT_TRUE(exact.load(kGrammar, strlen(kGrammar), true));
    // Set by hand, because run() would select the tree of grammar_ again. These lines do not
    // switch modes, so the setting holds for the rest of the test.
    ctx_.tree = exact.tree(MODE_EXEC);
    EXPECT_EQ(parser_parse_string("ping 10.0.0", &ctx_, 0),
              PARSER_RESULT_ERROR);
    EXPECT_EQ(parser_parse_string("ping 10.0.0.1.5", &ctx_, 0),
              PARSER_RESULT_ERROR);
    EXPECT_EQ(parser_parse_string("ping 10.0.0.1", &ctx_, 0), PARSER_SUCCESS);
    // "of" is a syntax error while the bad addresses above are result errors, so the two exact
    // types refuse a line with different statuses.
    EXPECT_EQ(parser_parse_string("clock 1 of", &ctx_, 0), PARSER_SYNTAX_ERROR);
    EXPECT_EQ(parser_parse_string("clock 1 off", &ctx_, 0), PARSER_SUCCESS);
}

// Messages are compared in full, so the wording and the quoted token are part of what is checked.
// "<uint:9>" fails because a range needs a dash, and "=> any" because "any" is not a mode to
// enter. The blank before "exec" on a second line is skipped like others.
TEST(GrammarLoaderText, MalformedLinesAreReportedWithTheirNumber) {
    static const struct {
        const char *text;
        const char *why;
    } cases[] = {
        {"exec show\nnowhere show\n", "line 2: unknown mode"},
        {"exec ping <ipv5>\n", "line 1: bad argument <ipv5>"},
        {"exec ping [count:<uint:9>]\n", "line 1: bad option [count:<uint:9>]"},
        {"exec ping required\n exec <word>\n",
         "line 2: command without keyword"},
        {"config vlan <uint:1-4094> => any\n", "line 1: bad mode after =>"},
    };
    for (const auto &c : cases) {
        // A new grammar per case, since load() adds to the commands already collected.
        bench::Grammar g;
        EXPECT_FALSE(g.load(c.text, strlen(c.text))) << c.text;
        EXPECT_EQ(g.error(), c.why) << c.text;
    }
}

}  // namespace
