// The tokenizer: words, quotes, escapes, limits, the alternate syntax and
// parser_string_to_argv.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_private.h"
#include "support.h"

namespace {

using Words = std::vector<std::string>;

// One line to split and the words expected from it. The whole list is compared, so a missing,
// extra or misplaced word fails the case.
struct SplitCase {
    const char *line;
    int alt_syntax;
    Words words;  // terminator "\r" included where stored
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.line; }

class Split : public ::testing::TestWithParam<SplitCase> {};

// Each case runs in a fresh context, and alt_syntax is set before the call because it decides
// whether '.' and '(' separate words: "ZED[2].port" stays one word at 0 and becomes "ZED[2]" and
// "port" at 1.
TEST_P(Split, GivesTheWords) {
    const SplitCase &c = GetParam();
    test::Context t;
    t.ctx.alt_syntax = c.alt_syntax;
    ASSERT_EQ(parser_convert_to_words(c.line, &t.ctx), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.status, PARSER_SUCCESS);
    EXPECT_EQ(t.words(), c.words);
    // A word is recorded twice, as an offset into the buffer and as a pointer. Both must name the
    // same byte, for the terminator word as well.
    for (int i = 0; i < t.ctx.word_count; i++)
        EXPECT_EQ(t.ctx.buffer + t.ctx.word_offsets[i], t.ctx.words[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Split,
    ::testing::Values(
        SplitCase{"", 0, {"\r"}}, SplitCase{"   \t ", 0, {"\r"}},
        SplitCase{"show  interfaces\tbrief",
                  0,
                  {"show", "interfaces", "brief", "\r"}},
        SplitCase{"say \"hello world\"", 0, {"say", "hello world", "\r"}},
        SplitCase{"ab\"c d\"e", 0, {"abc de", "\r"}},
        SplitCase{"x \"\" y", 0, {"x", "", "y", "\r"}},
        SplitCase{"a\\\"b", 0, {"a\"b", "\r"}},
        SplitCase{"a\\\\b", 0, {"a\\b", "\r"}},
        SplitCase{"\"a\\\"b\"", 0, {"a\"b", "\r"}},
        SplitCase{"ZED[2].port", 0, {"ZED[2].port", "\r"}},
        SplitCase{"ZED[2].port", 1, {"ZED[2]", "port", "\r"}},
        SplitCase{"port(1 2) x", 1, {"port", "1 2)", "x", "\r"}},
        SplitCase{"a..b", 1, {"a", "", "b", "\r"}},
        SplitCase{"\"a.b\" c", 1, {"a.b", "c", "\r"}},
        // A carriage return inside a word is an ordinary character.
        SplitCase{"a\rb c\r", 0, {"a\rb", "c\r", "\r"}},
        // An open parenthesis swallows the rest, terminator included.
        SplitCase{"port(1 2", 1, {"port", "1 2 \r"}}));

// "ab" fills offsets 0 and 1 and the appended blank takes 2, so the terminator word starts at 3.
TEST(Tokenizer, TerminatorWordFollowsTheCopiedLine) {
    test::Context t;
    ASSERT_EQ(parser_convert_to_words("ab", &t.ctx), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.word_offsets[0], 0);
    EXPECT_EQ(t.ctx.word_offsets[1], 3);  // after the appended blank
}

// The three extra bytes are the appended blank, the "\r" and the closing NUL. With a buffer of 8,
// "abcde" needs 5 + 3 = 8 and just fits, while "abcdef" needs 9 and is refused before anything is
// copied.
TEST(Tokenizer, BufferMustHoldTheLinePlusThree) {
    test::Context t(8);
    // A stale count, to show that a parse starts counting afresh: the result is 2, for "abcde" and
    // the terminator, not 9.
    t.ctx.word_count = 7;
    EXPECT_EQ(parser_convert_to_words("abcde", &t.ctx), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.word_count, 2);
    // Cleared by hand, so that the status read below can only have been written by the refused
    // call.
    t.ctx.status = 0;
    EXPECT_EQ(parser_convert_to_words("abcdef", &t.ctx), PARSER_BAD_INPUT);
    EXPECT_EQ(t.ctx.status, PARSER_BAD_INPUT);
    EXPECT_STREQ(t.ctx.error_text, "Line too long.");
    EXPECT_EQ(t.ctx.word_count, 2);         // nothing else changed
    EXPECT_STREQ(t.ctx.words[0], "abcde");  // the buffer was not rewritten
}

// A line that must be refused, with the state the context is left in: the words finished before
// the failure stay counted, and ctx.word points at the one that could not be finished.
struct RefusalCase {
    const char *line;
    const char *text;
    int words_kept;
    int word_at;       // offset of ctx.word in the buffer
    const char *word;  // what ctx.word reads: the failing word so far
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// ctx.word is read as a string here, so the unfinished word must be closed with a NUL at the point
// of failure even though it is not counted.
TEST_P(Refusal, StopsWithStatusSix) {
    const RefusalCase &c = GetParam();
    test::Context t;
    // Starts as null so that the pointer checked below must come from this parse.
    t.ctx.word = nullptr;
    EXPECT_EQ(parser_convert_to_words(c.line, &t.ctx), PARSER_BAD_INPUT);
    EXPECT_EQ(t.ctx.status, PARSER_BAD_INPUT);
    EXPECT_STREQ(t.ctx.error_text, c.text);
    EXPECT_EQ(t.ctx.word_count, c.words_kept);
    EXPECT_EQ(t.ctx.word, t.ctx.buffer + c.word_at);
    EXPECT_STREQ(t.ctx.word, c.word);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Refusal,
    ::testing::Values(
        RefusalCase{"a\\b", "Invalid '' escape.", 0, 0, "a"},
        // The appended blank follows a final backslash.
        RefusalCase{"show x\\", "Invalid '' escape.", 1, 5, "x"},
        RefusalCase{"say \"hello", "No closing quote found in line.", 1, 4,
                    "hello"},
        RefusalCase{"\"", "No closing quote found in line.", 0, 0, ""},
        RefusalCase{"x  \"a b", "No closing quote found in line.", 1, 2,
                    " a b"},
        // Only the appended terminator word may begin with a carriage
        // return, quoted or not: any other would end the line early.
        RefusalCase{"show \r x", "Carriage return inside line.", 1, 5, "\r"},
        RefusalCase{"show \rx", "Carriage return inside line.", 1, 5, "\rx"},
        RefusalCase{"a \"\rb\" c", "Carriage return inside line.", 1, 2, "\rb"},
        RefusalCase{"\r", "Carriage return inside line.", 0, 0, "\r"}));

// Words past the limit are dropped without an error: the call succeeds, w50 to w59 are lost, and
// the terminator finds no free slot. Code that looks for a final "\r" must therefore allow for a
// full table.
TEST(Tokenizer, SixtyWordsKeepFiftyAndNoTerminator) {
    std::string line;
    for (int i = 0; i < 60; i++)
        line += "w" + std::to_string(i) + " ";
    test::Context t(1024);
    ASSERT_EQ(parser_convert_to_words(line.c_str(), &t.ctx), PARSER_SUCCESS);
    ASSERT_EQ(t.ctx.word_count, PARSER_MAX_WORDS);
    EXPECT_STREQ(t.ctx.words[49], "w49");
}

// The largest line that is still terminated: 49 words take slots 0 to 48 and leave slot 49 for the
// "\r".
TEST(Tokenizer, FortyNineWordsStillGetTheTerminator) {
    std::string line;
    for (int i = 0; i < 49; i++)
        line += "w ";
    test::Context t(1024);
    ASSERT_EQ(parser_convert_to_words(line.c_str(), &t.ctx), PARSER_SUCCESS);
    ASSERT_EQ(t.ctx.word_count, 50);
    EXPECT_STREQ(t.ctx.words[49], "\r");
}

TEST(Tokenizer, WordsBeyondSixteenBitOffsetsAreRefused) {
    // A word that would start past offset 65535 cannot be described.
    std::string line(65533, ' ');
    line += "x";  // the terminator word then starts at 65535
    // Larger than any line used here plus its three bytes, so the refusals below come from the
    // offset limit and not from the buffer size.
    test::Context t(70000);
    EXPECT_EQ(parser_convert_to_words(line.c_str(), &t.ctx), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.word_offsets[0], 65533);
    EXPECT_EQ(t.ctx.word_offsets[1], 65535);
    // Here "x" itself would start at 65536, one past the largest 16-bit offset.
    line = std::string(65536, ' ') + "x";
    EXPECT_EQ(parser_convert_to_words(line.c_str(), &t.ctx), PARSER_BAD_INPUT);
    EXPECT_STREQ(t.ctx.error_text, "Line too long.");
    // The "a" at offset 0 is stored before the terminator proves out of reach, which is why the
    // count is 1 after the refusal.
    line = "a" + std::string(65535, ' ');  // only the terminator lies beyond
    EXPECT_EQ(parser_convert_to_words(line.c_str(), &t.ctx), PARSER_BAD_INPUT);
    EXPECT_EQ(t.ctx.word_count, 1);
}

// A line with the word_kind and chassis_line expected after it is parsed with alt_syntax at 1.
struct KindCase {
    const char *line;
    int word_kind;
    int chassis_line;
};

class AltKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(AltKind, ClassifiesTheLine) {
    test::Context t;
    t.ctx.alt_syntax = 1;
    ASSERT_EQ(parser_convert_to_words(GetParam().line, &t.ctx), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.word_kind, GetParam().word_kind);
    EXPECT_EQ(t.ctx.chassis_line, GetParam().chassis_line);
}

// A line that begins with "chassis" sets chassis_line and is classified by its third word:
// "ZED[0]" gives 5 and "port" gives 4. With no third word the kind is -1. The match on ZED is case
// sensitive, so "zed[1]" gets the same 2 as "show version".
INSTANTIATE_TEST_SUITE_P(Lines, AltKind,
                         ::testing::Values(KindCase{"show version", 2, 0},
                                           KindCase{"ZED[2].port", 3, 0},
                                           KindCase{"chassis 1 ZED[0]", 5, 1},
                                           KindCase{"chassis 1 port", 4, 1},
                                           KindCase{"chassis", -1, 1},
                                           KindCase{"zed[1]", 2, 0}));

// The dot still splits the line into "ZED[2]", "port" and the terminator, yet word_kind reads -1
// where the value 1 would have given 3.
TEST(Tokenizer, ClassificationNeedsAltSyntaxExactlyOne) {
    test::Context t;
    t.ctx.alt_syntax = 2;  // separators on, classification off
    ASSERT_EQ(parser_convert_to_words("ZED[2].port", &t.ctx), PARSER_SUCCESS);
    EXPECT_EQ(t.ctx.word_count, 3);
    EXPECT_EQ(t.ctx.word_kind, -1);
}

// The second line does not start with "chassis" but is treated as if it did, because parsing never
// clears the flag. A caller that reuses a context for unrelated lines has to run
// parser_init_config in between.
TEST(Tokenizer, ChassisLineStaysUntilTheContextIsInitialised) {
    test::Context t;
    t.ctx.alt_syntax = 1;
    parser_convert_to_words("chassis 1 x", &t.ctx);
    ASSERT_EQ(t.ctx.chassis_line, 1);
    parser_convert_to_words("show interfaces ZED[1]", &t.ctx);
    EXPECT_EQ(t.ctx.word_kind, 5);  // still classified by the third word
    parser_init_config(&t.ctx);
    EXPECT_EQ(t.ctx.chassis_line, 0);
}

// The first line ends with in_parens still 1. If the next parse did not reset it, the blank in "a
// b" would no longer separate and the whole line would come back as one word.
TEST(Tokenizer, OpenParenthesisDoesNotCarryToTheNextLine) {
    test::Context t;
    t.ctx.alt_syntax = 1;
    parser_convert_to_words("port(1 2", &t.ctx);
    EXPECT_EQ(t.ctx.in_parens, 1);
    ASSERT_EQ(parser_convert_to_words("a b", &t.ctx), PARSER_SUCCESS);
    EXPECT_EQ(t.words(), (Words{"a", "b", "\r"}));
}

// parser_string_to_argv hands over an array of heap copies.
Words take_argv(char **argv, int n) {
    Words w;
    for (int i = 0; i < n; i++) {
        w.emplace_back(argv[i]);
        // The caller owns each string as well as the array, so each is freed by itself, after its
        // text has been copied into w.
        free(argv[i]);
    }
    free(argv);
    return w;
}

TEST(StringToArgv, CopiesTheWordsWithoutTheTerminator) {
    char **argv = nullptr;
    int n = parser_string_to_argv("a \"b c\" d", &argv);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(take_argv(argv, n), (Words{"a", "b c", "d"}));
}

// argv starts at an address the function could not have produced, so finding it unchanged proves
// that nothing was stored. When the result is 0 the caller has nothing to free.
TEST(StringToArgv, EmptyOrRefusedLinesGiveZeroAndLeaveTheOutArgument) {
    char *marker[1];
    char **argv = marker;
    EXPECT_EQ(parser_string_to_argv("", &argv), 0);
    EXPECT_EQ(parser_string_to_argv("   ", &argv), 0);
    EXPECT_EQ(parser_string_to_argv("a \"b", &argv), 0);
    EXPECT_EQ(argv, marker);
}

// Its words run nothing: a word that begins with a carriage return is
// copied like any other.
TEST(StringToArgv, KeepsAWordThatBeginsWithACarriageReturn) {
    char **argv = nullptr;
    int n = parser_string_to_argv("a \r \"\rb\"", &argv);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(take_argv(argv, n), (Words{"a", "\r", "\rb"}));
}

TEST(StringToArgv, KeepsTheFiftiethWordOfALongLine) {
    // Fifty or more words leave no terminator word: all fifty are words.
    std::string line;
    for (int i = 0; i < 55; i++)
        line += "w" + std::to_string(i) + " ";
    char **argv = nullptr;
    int n = parser_string_to_argv(line.c_str(), &argv);
    ASSERT_EQ(n, 50);
    Words w = take_argv(argv, n);
    EXPECT_EQ(w.back(), "w49");
}

}  // namespace

// Plain lines are split by bit masks, the others a character at a time:
// both must give the same words, buffer, status and texts for any line,
// near the buffer's end or not.
namespace {

// Splits one line with both routines, in two contexts of equal size, and compares all they leave
// behind. The asserts only leave this helper, so a caller that loops has to check HasFatalFailure
// itself.
void ExpectSameSplit(const std::string &line, uint32_t size) {
    test::Context plain(size), by_character(size);
    int a = parser_convert_to_words(line.c_str(), &plain.ctx);
    int b =
        engine_convert_to_words_by_character(line.c_str(), &by_character.ctx);
    SCOPED_TRACE("line [" + line + "] buffer " + std::to_string(size));
    ASSERT_EQ(a, b);
    ASSERT_EQ(plain.ctx.status, by_character.ctx.status);
    ASSERT_STREQ(plain.ctx.error_text, by_character.ctx.error_text);
    ASSERT_EQ(plain.ctx.word_count, by_character.ctx.word_count);
    for (int i = 0; i < plain.ctx.word_count; i++) {
        // The two contexts have different buffers, so positions are compared as distances from
        // each buffer's start, not as addresses.
        ASSERT_EQ(plain.ctx.words[i] - plain.ctx.buffer,
                  by_character.ctx.words[i] - by_character.ctx.buffer);
        ASSERT_EQ(plain.ctx.word_offsets[i], by_character.ctx.word_offsets[i]);
    }
    // Compares the whole storage, so a stray write past the end of the line is caught too.
    ASSERT_EQ(plain.storage, by_character.storage);
    if (a != PARSER_SUCCESS) {
        ASSERT_EQ(plain.ctx.word - plain.ctx.buffer,
                  by_character.ctx.word - by_character.ctx.buffer);
    }
}

}  // namespace

TEST(Tokenizer, PlainSplitAgreesWithTheCharacterLoop) {
    // The order matters: the first five entries are the letters and blanks that the plain rounds
    // draw from. Blanks are repeated to make short words and runs of blanks frequent.
    const char alphabet[] = {'a',  'b',  ' ', ' ', ' ',    '\t',   '"',
                             '\\', '\r', '.', '(', '\x80', '\xff', 'z'};
    // A fixed seed makes each run try the same sequence, so a failure can be repeated. The high
    // bits are used because the low bits of such a generator repeat after short periods.
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 6000; round++) {
        size_t length = next(round % 10 == 0 ? 300 : 140);
        // A third of the lines keep to blanks and letters: the plain path.
        unsigned kinds = round % 3 == 0 ? 5 : sizeof alphabet;
        std::string line;
        for (size_t i = 0; i < length; i++)
            line += alphabet[next(kinds)];
        uint32_t room = next(3) * next(20);
        // length + 3 is the smallest buffer that takes the line. When room is 0 the line ends
        // right at the buffer's end, where reading or writing in wide steps would overrun.
        ExpectSameSplit(line, static_cast<uint32_t>(length + 3 + room));
        if (HasFatalFailure())
            return;
    }
}

// A line may lie in the context's own buffer, a few bytes on or back (a
// word of the last line parsed again): it is moved, never half overwritten.
TEST(Tokenizer, LineInsideItsOwnBufferSplitsAsACopyWould) {
    const std::string text =
        "show interfaces brief detail counters errors 12 last 45 x "
        "\"quoted words\" and a line too long for one mask";
    // Lengths lie on and beside multiples of 8 and 16, where copying in blocks changes course. 57
    // stops before the opening quote and 75 lies past the closing one, so no cut leaves a quote
    // open and each line must succeed.
    for (size_t length : {size_t{0}, size_t{3}, size_t{7}, size_t{8},
                          size_t{15}, size_t{16}, size_t{17}, size_t{31},
                          size_t{47}, size_t{57}, size_t{75}, text.size()}) {
        std::string line = text.substr(0, length);
        test::Context copy;
        ASSERT_EQ(parser_convert_to_words(line.c_str(), &copy.ctx),
                  PARSER_SUCCESS);
        for (int shift : {-20, -9, -1, 0, 1, 5, 16, 23}) {
            test::Context t;
            char *at = t.ctx.buffer + 32 + shift;
            memcpy(at, line.c_str(), length + 1);
            SCOPED_TRACE("length " + std::to_string(length) + " shift " +
                         std::to_string(shift));
            char *buffer = t.ctx.buffer;
            // Moving the buffer start 32 bytes into the storage leaves room for the negative
            // shifts: at -20 the line begins 12 bytes into the storage. The size shrinks by the
            // same 32 so that the end stays where it was.
            t.ctx.buffer += 32;  // the line starts `shift` bytes from it
            t.ctx.buffer_size -= 32;
            ASSERT_EQ(parser_convert_to_words(at, &t.ctx), PARSER_SUCCESS);
            EXPECT_EQ(t.words(), copy.words());
            t.ctx.buffer = buffer;
        }
    }
}
