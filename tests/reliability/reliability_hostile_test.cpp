// Hostile grammars and input, end to end: every case goes through both
// parse modes, the completion and listing walks, the help for the level
// where the parse stopped and the simple front end, and must end with the
// state stack empty, no listing open and nothing left allocated.  The
// single-feature cases (the depth limit, full blocks and breadcrumbs, word
// counts, offsets, the candidate array) are tested with their features;
// here they meet a whole grammar, the editor and a real standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "alloc_fail.h"
#include "reliability_support.h"

namespace {

using reliability::count_of;

using reliability::Hostility;

const char kSubtreeFailed[] =
    "XXX Little memory remains.  Subtree parse failed\n";

std::string words(int n, const char *prefix = "w") {
    std::string line = "count";
    for (int i = 1; i < n; i++)
        line += std::string(" ") + prefix + std::to_string(i);
    return line;
}

class Hostile : public testing::Test {
protected:
    Hostile() : t(70000) {
        t.ctx.tree = &reliability::kTree;
        reliability::hostile() = Hostility();
        reliability::actions_run() = 0;
        alloc_fail::count_only();  // tracks what the library allocates
    }
    ~Hostile() override { alloc_fail::disarm(); }

    // Everything a shell does with one line; returns the first status.
    int run(const std::string &line) {
        int status = parser_parse_string(line.c_str(), &t.ctx, 0);
        settled();
        EXPECT_EQ(t.ctx.dyn_subtrees.count, 0u);
        int probe = parser_parse_string(line.c_str(), &t.ctx, 1);
        settled();
        if (probe != PARSER_BAD_INPUT) {
            const char *word = t.ctx.word != nullptr ? t.ctx.word : "";
            int no_match = 0, match = 0, possible = 0;
            parser_count_expansions(word, t.ctx.stop_level, &t.ctx, &no_match,
                                    &match, &possible);
            char buffer[40];
            parser_expand_maximal(word, t.ctx.stop_level, &t.ctx, buffer,
                                  sizeof buffer);
            parser_display_expansions(word, t.ctx.stop_level, &t.ctx, 1);
            parser_display_help_for_level(t.ctx.stop_level, &t.ctx);
            settled();
        }
        parser_parse_line_simple(line.c_str(), &t.ctx, 1);
        settled();
        parser_cleanup_dyn_subtree_memory(nullptr, &t.ctx);
        EXPECT_EQ(alloc_fail::live(), 0u);
        return status;
    }
    void settled() {
        EXPECT_EQ(t.ctx.stack_depth, 0);
        EXPECT_EQ(t.ctx.help_collecting, 0);
        EXPECT_EQ(t.ctx.help_list, nullptr);
    }

    test::IoCapture io;
    test::Context t;
};

/* ---- a subtree that contains itself --------------------------------- */

class SelfContaining : public Hostile,
                       public testing::WithParamInterface<int> {};

// "loop" and n times "again": each "again" is one kept descent that ends
// with the word, leaving one entry in the top block; the terminator word is
// then sought inside the subtree over and over until the stack runs out,
// and found after it.  From the nineteenth the block is full.
TEST_P(SelfContaining, ParsesWhileTheBlockLastsThenStopsCleanly) {
    int n = GetParam();
    std::string line = "loop";
    for (int i = 0; i < n; i++)
        line += " again";
    int status = run(line);
    std::string out = io.take();
    if (n <= 18) {
        EXPECT_EQ(status, PARSER_SUCCESS);
        EXPECT_EQ(reliability::actions_run(), 2);  // results mode and simple
        EXPECT_GT(count_of(out, kSubtreeFailed), 0u);
    } else {
        EXPECT_EQ(status, PARSER_RESULT_ERROR);
        EXPECT_STREQ(t.ctx.error_text, "Results memory is full.");
        EXPECT_EQ(reliability::actions_run(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Words, SelfContaining,
                         testing::Values(1, 10, 11, 18, 19, 48));

TEST_F(Hostile, AWordNoneOfTheSelfContainingLevelTakesEndsAtTheStackLimit) {
    EXPECT_EQ(run("loop again bogus"), PARSER_SYNTAX_ERROR);
    EXPECT_GT(count_of(io.take(), kSubtreeFailed), 0u);
    EXPECT_EQ(reliability::actions_run(), 0);
}

TEST_F(Hostile, SelfContainingLevelCompletesAndListsWithoutEnd) {
    EXPECT_EQ(parser_parse_string("loop again", &t.ctx, 1), PARSER_INCOMPLETE);
    const parser_node_t *level = t.ctx.stop_level;
    t.ctx.word = "ag";  // the walks complete the context's word
    char buffer[40];
    EXPECT_STREQ(
        parser_expand_maximal("ag", level, &t.ctx, buffer, sizeof buffer),
        "again");
    io.take();
    EXPECT_GT(parser_display_expansions("ag", level, &t.ctx, 0), 0);
    EXPECT_NE(io.take().find("again"), std::string::npos);
    parser_display_help_for_level(level, &t.ctx);
    EXPECT_NE(io.take().find("<carriage return>"), std::string::npos);
    settled();
}

/* ---- nesting past the state stack ----------------------------------- */

TEST_F(Hostile, TwelveNestedSubtreesStopAtTheEleventhWithTheNotice) {
    std::string line = "deep";
    for (int i = 1; i <= 12; i++)
        line += " a" + std::to_string(i);
    EXPECT_EQ(run(line), PARSER_SYNTAX_ERROR);
    std::string out = io.take();
    EXPECT_GT(count_of(out, kSubtreeFailed), 0u);
    EXPECT_EQ(reliability::actions_run(), 0);
}

/* ---- generators that fail, give nothing or give bad entries ---------- */

struct GeneratorCase {
    const char *name;
    int generator;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const GeneratorCase &c, std::ostream *os) { *os << c.name; }

class Generators : public Hostile,
                   public testing::WithParamInterface<GeneratorCase> {};

TEST_P(Generators, TheNodeYieldsNothingAndItsNeighbourStillServes) {
    reliability::hostile().generator = GetParam().generator;
    EXPECT_EQ(run("vlan vlan20"), PARSER_SYNTAX_ERROR);
    EXPECT_EQ(run("vlan all"), PARSER_SUCCESS);
    EXPECT_EQ(reliability::actions_run(), 2);
    const parser_node_t *level = &reliability::grammar::vlan_names.node;
    io.take();
    parser_display_help_for_level(level, &t.ctx);
    EXPECT_EQ(io.take(), "    all                   Keyword all\n");
    t.ctx.word = "";
    int no_match = 0, match = 0, possible = 0;
    EXPECT_EQ(parser_count_expansions("", level, &t.ctx, &no_match, &match,
                                      &possible),
              &reliability::grammar::vlan_all.node);
    EXPECT_EQ(match, 1);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Generators,
                         testing::Values(GeneratorCase{"Fails", 1},
                                         GeneratorCase{"GivesNothing", 2},
                                         GeneratorCase{"BadEntries", 3}),
                         [](const testing::TestParamInfo<GeneratorCase> &info) {
                             return std::string(info.param.name);
                         });

/* ---- a dynamic head that reports more candidates than fit ------------- */

TEST_F(Hostile, DynamicHeadWithMoreCandidatesThanFitEndsEveryWalk) {
    reliability::hostile().candidates = 1000;
    EXPECT_EQ(run("port eth199"), PARSER_SUCCESS);
    EXPECT_EQ(run("port e"), PARSER_SUCCESS);  // possible matches choose it
    const parser_node_t *head = &reliability::grammar::port_names.node;
    t.ctx.word = "e";  // the walks complete the context's word
    int no_match = 0, match = 0, possible = 0;
    parser_count_expansions("e", head, &t.ctx, &no_match, &match, &possible);
    EXPECT_EQ(possible, 1000);
    char buffer[40];  // built from the candidates the count left
    EXPECT_STREQ(
        parser_expand_maximal("e", head, &t.ctx, buffer, sizeof buffer), "eth");
    EXPECT_EQ(t.ctx.dyn_possible, 1000);
    io.take();
    EXPECT_EQ(parser_display_expansions("e", head, &t.ctx, 1), 1000);
    EXPECT_EQ(count_of(io.take(), "A port"), 4u);
    settled();
}

/* ---- long lines ------------------------------------------------------- */

struct LineCase {
    const char *name;
    int words;
    int status;  // of the results-mode parse
};

class WordCounts : public Hostile,
                   public testing::WithParamInterface<LineCase> {};

// "count" takes any number of words, one entry each besides its own: the
// block is full long before the tokenizer's fifty words run out (the end of
// the line needs a free entry too).
TEST_P(WordCounts, EndWithTheirStatusEverywhere) {
    EXPECT_EQ(run(words(GetParam().words)), GetParam().status);
    EXPECT_EQ(t.ctx.word_count <= PARSER_MAX_WORDS, true);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WordCounts,
    testing::Values(LineCase{"Nineteen", 19, PARSER_SUCCESS},
                    LineCase{"Twenty", 20, PARSER_RESULT_ERROR},
                    LineCase{"FortyNine", 49, PARSER_RESULT_ERROR},
                    LineCase{"Fifty", 50, PARSER_RESULT_ERROR},
                    LineCase{"Sixty", 60, PARSER_RESULT_ERROR}),
    [](const testing::TestParamInfo<LineCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(Hostile, SixtyKeywordsEndAtTheFirstRepeat) {
    std::string line;
    for (int i = 0; i < 60; i++)
        line += "loop ";
    EXPECT_EQ(run(line), PARSER_SYNTAX_ERROR);
    EXPECT_EQ(t.ctx.stop_index, 1);
}

struct EdgeCase {
    uint32_t buffer;
    size_t length;
    int status;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const EdgeCase &c, std::ostream *os) {
    *os << "buffer " << c.buffer << ", line " << c.length;
}

class BufferEdges : public Hostile,
                    public testing::WithParamInterface<EdgeCase> {};

// Lines around the buffer size, and around the last 16-bit offset at which
// the terminator word can start.
TEST_P(BufferEdges, AreAcceptedOrRefusedAsAWhole) {
    const EdgeCase &c = GetParam();
    t.ctx.buffer_size = c.buffer;
    std::string line = "show interfaces " + std::string(c.length - 16, 'x');
    ASSERT_EQ(line.size(), c.length);
    EXPECT_EQ(run(line), c.status);
    if (c.status == PARSER_BAD_INPUT) {
        EXPECT_STREQ(t.ctx.error_text, "Line too long.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, BufferEdges,
    testing::Values(EdgeCase{512, 508, PARSER_SUCCESS},
                    EdgeCase{512, 509, PARSER_SUCCESS},
                    EdgeCase{512, 510, PARSER_BAD_INPUT},
                    EdgeCase{512, 4000, PARSER_BAD_INPUT},
                    EdgeCase{70000, 65533, PARSER_SUCCESS},
                    EdgeCase{70000, 65534, PARSER_SUCCESS},
                    EdgeCase{70000, 65535, PARSER_BAD_INPUT},
                    EdgeCase{70000, 69997, PARSER_BAD_INPUT},
                    EdgeCase{70000, 100000, PARSER_BAD_INPUT}));

TEST_F(Hostile, AWordStartingPastSixteenBitOffsetsIsRefused) {
    std::string line = "show interfaces" + std::string(65530, ' ') + "eth0";
    EXPECT_EQ(run(line), PARSER_BAD_INPUT);
    EXPECT_STREQ(t.ctx.error_text, "Line too long.");
}

// A refused line has no word of its own: the message must not name a word
// of the line before, which may lie in a buffer that is gone.
TEST_F(Hostile, ATooLongLineNeverNamesAWordOfAnEarlierLine) {
    EXPECT_EQ(parser_parse_string("show bogus", &t.ctx, 0),
              PARSER_SYNTAX_ERROR);
    io.take();
    std::string line(t.ctx.buffer_size, 'x');
    EXPECT_EQ(parser_parse_line_simple(line.c_str(), &t.ctx, 0),
              PARSER_BAD_INPUT);
    EXPECT_EQ(io.take(), "Line too long. at ''\n\n");
}

// An empty line stops at once at its terminator word; `word` must say so
// rather than keep pointing into the line before.
TEST_F(Hostile, AnEmptyLineNeverKeepsTheWordOfAnEarlierLine) {
    for (int match_only = 0; match_only <= 1; match_only++) {
        EXPECT_EQ(parser_parse_string("show bogus", &t.ctx, match_only),
                  PARSER_SYNTAX_ERROR);
        EXPECT_EQ(parser_parse_string("  ", &t.ctx, match_only),
                  PARSER_SUCCESS);
        EXPECT_STREQ(t.ctx.word, "<end of line>");
        EXPECT_EQ(t.ctx.stop_index, 0);
    }
}

/* ---- bytes 128 to 255 and control characters ------------------------- */

// Every byte but NUL, inside words and as words of its own.
TEST_F(Hostile, EveryByteValueEndsCleanly) {
    for (int c = 1; c < 256; c++) {
        SCOPED_TRACE(c);
        std::string byte(1, static_cast<char>(c));
        for (const std::string &line :
             {"show interfaces " + byte + "x" + byte, byte + byte + " " + byte,
              "set mtu 1" + byte + "5", "mac " + byte})
            EXPECT_TRUE(run(line) >= PARSER_SUCCESS &&
                        t.ctx.status <= PARSER_BAD_INPUT);
    }
    // A byte above 127 is an ordinary word character.
    EXPECT_EQ(run("show interfaces \xe9th\xff"), PARSER_SUCCESS);
    EXPECT_EQ(run("\x80"), PARSER_SYNTAX_ERROR);
    io.take();
}

/* ---- the editor on hostile keys ----------------------------------------- */

using Editor = reliability::AsyncEditor;

TEST(HostileEditor, OnlyPrintableBytesEnterTheLine) {
    Editor e;
    std::string all;
    for (int c = 1; c < 256; c++)
        if (c != '\r' && c != '\n')
            all += static_cast<char>(c);
    for (size_t at = 0; at < all.size(); at += 20) {
        e.keys(all.substr(at, 20));
        for (int i = 0; i < e.ed.line_len; i++)
            EXPECT_TRUE(isprint(static_cast<unsigned char>(e.ed.line[i])))
                << static_cast<int>(static_cast<unsigned char>(e.ed.line[i]));
        e.keys("\x15");  // the kill key empties the line again
    }
}

TEST(HostileEditor, ALineLongerThanTheContextBufferIsRefusedAtEveryKey) {
    Editor e(30, 60, 16);  // the editor holds 60 characters, the buffer 13
    e.keys("show interfaces eth0 eth1 eth2\t?");
    std::string out = e.io.take();
    EXPECT_GE(count_of(out, "Line too long."), 2u);
    e.keys("\r");
    EXPECT_NE(e.io.take().find("Line too long."), std::string::npos);
    EXPECT_EQ(e.new_line, 1);
}

TEST(HostileEditor, TypingPastLineMaxRingsAndKeepsTheLine) {
    Editor e(12, 8);
    e.keys("show interfaces");
    EXPECT_EQ(std::string(e.ed.line), "show int");
    EXPECT_EQ(count_of(e.io.take(), "\a"), 7u);
}

/* ---- standard input that is /dev/null or a pipe ----------------------- */

// The library's own fallback reads descriptor 0; the output stays
// captured through the other hooks.
class RealStdin : public testing::Test {
protected:
    RealStdin() : line(81) {
        t.ctx.tree = &reliability::kTree;
        reliability::actions_run() = 0;
        editor_init_config(&ed);
        ed.line = line.data();
        ed.line_max = 80;
        parser_io_vector_t v = parser_io;
        v.io_getchar = nullptr;
        parser_io_vector_set(&v);
        clearerr(stdin);
    }
    ~RealStdin() override {
        editor_cleanup_config(&ed);
        clearerr(stdin);
    }
    test::IoCapture io;
    test::Context t;
    std::vector<char> line;
    editor_config_t ed{};
};

TEST_F(RealStdin, DevNullEndsEveryReadAtOnceWithEof) {
    test::NoTerminal no_terminal;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(editor_read_and_parse(&t.ctx, &ed), PARSER_SUCCESS);
        EXPECT_EQ(ed.eof, 1);
        EXPECT_EQ(ed.line_len, 0);
    }
    int new_line = 1;
    EXPECT_EQ(editor_read_and_parse_async(&t.ctx, &ed, &new_line),
              PARSER_SUCCESS);
    EXPECT_EQ(new_line, 1);
    EXPECT_EQ(reliability::actions_run(), 0);
}

TEST_F(RealStdin, APipeIsReadLineByLineAndItsEndEndsTheLastLine) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char keys[] = "show version\rset mtu 1\t500\nset mtu 9";
    ASSERT_EQ(write(fds[1], keys, sizeof keys - 1),
              static_cast<ssize_t>(sizeof keys - 1));
    close(fds[1]);
    test::StdinFrom from_pipe(fds[0]);
    EXPECT_EQ(editor_read_and_parse(&t.ctx, &ed), PARSER_SUCCESS);
    EXPECT_EQ(ed.eof, 0);
    EXPECT_EQ(editor_read_and_parse(&t.ctx, &ed), PARSER_SUCCESS);
    EXPECT_STREQ(ed.line, "set mtu 1500");
    // The input ends in the middle of a line: the line ends and is parsed.
    EXPECT_EQ(editor_read_and_parse(&t.ctx, &ed), PARSER_SYNTAX_ERROR);
    EXPECT_EQ(ed.eof, 1);
    EXPECT_STREQ(ed.line, "set mtu 9");
    EXPECT_EQ(reliability::actions_run(), 2);
    close(fds[0]);
}

}  // namespace
