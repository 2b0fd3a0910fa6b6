// Unsigned number, signed number and address nodes: the silent probe, the
// results call with its entry or its one message, expansion, help and debug
// lines.  Conversion edges (a lone '0x', octal, white space, a sign) are
// the platform's strtoull/strtoll behaviour, checked here through the
// nodes; a minus sign on an unsigned number or an address and text beyond
// the type's range are out of range, not negated or saturated.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grammar_parts.h"
#include "nodes/nodes_support.h"
#include "support.h"

namespace {

using nodes_test::kFill;
using nodes_test::ParseFn;
using nodes_test::prepared_block;
using ExpandFn = const char *(*)(const char *, const parser_node_t *,
                                 parser_config_t *, int *);

constexpr uint32_t kPrepared = 3;  // entries already in the block

// Compares the fields one by one instead of with memcmp, so padding bytes cannot cause a failure.
// n may reach past count: the refusal check passes kPrepared + 1 to cover the free entry too.
void expect_same_entries(const parser_results_t &a, const parser_results_t &b,
                         uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
        EXPECT_EQ(a.entries[i].kind, b.entries[i].kind) << "entry " << i;
        EXPECT_EQ(a.entries[i].value.u64, b.entries[i].value.u64);
        EXPECT_EQ(a.entries[i].node, b.entries[i].node);
        EXPECT_EQ(a.entries[i].subtree, b.entries[i].subtree);
    }
}

// How %p prints a pointer is left to the platform, so the expected text is built with the same
// format instead of being a fixed string. The two line ends match the blank line after the
// message.
std::string pointer_range(uintptr_t min, uintptr_t max) {
    char text[128];
    snprintf(text, sizeof text, "Valid addresses are from %p to %p.\n\n",
             reinterpret_cast<void *>(min), reinterpret_cast<void *>(max));
    return text;
}

// One word against one node.  Accepted: `value` is the entry's value (as
// 64 bits).  Refused: `output` is everything the results call prints.
struct NumberCase {
    const char *word;
    // Bounds and value travel as 64-bit patterns so that all three node types can share this
    // record; the signed suite puts -5 in as 2^64 - 5 and casts it back when it builds its node.
    uint64_t min;
    uint64_t max;
    bool accepted;
    uint64_t value;
    std::string output;
};

NumberCase accept(const char *word, uint64_t min, uint64_t max,
                  uint64_t value) {
    return NumberCase{word, min, max, true, value, ""};
}
NumberCase refuse(const char *word, uint64_t min, uint64_t max,
                  std::string output) {
    return NumberCase{word, min, max, false, 0, std::move(output)};
}

// A null word is a real case here, and streaming a null char pointer is undefined behaviour, so it
// is replaced by a text.
void PrintTo(const NumberCase &c, std::ostream *os) {
    *os << '"' << (c.word != nullptr ? c.word : "(null)") << "\" in [" << c.min
        << ", " << c.max << "]";
}

// The probe decides silently; the results call appends exactly one entry
// after the prepared ones, or prints its message and leaves the block.
void expect_case(ParseFn parse, const parser_node_t *node, uint32_t kind,
                 const NumberCase &c) {
    test::IoCapture io;
    test::Context t;
    int match = 0;
    EXPECT_EQ(parse(c.word, node, &t.ctx, nullptr, &match), c.accepted);
    // The probe judges the value as well as the form, so a fitting number is an exact match and 11
    // in [1, 10] is already no match here.
    EXPECT_EQ(match, c.accepted ? PARSER_MATCH_EXACT : PARSER_MATCH_NONE);
    EXPECT_EQ(io.take(), "") << "a probe prints nothing";

    // With three entries in use, the new one has to land at index 3; storing at index 0 would
    // break the comparison of the prepared entries below.
    parser_results_t block = prepared_block(node, kPrepared);
    const parser_results_t before = block;
    match = 0;
    EXPECT_EQ(parse(c.word, node, &t.ctx, &block, &match), c.accepted);
    EXPECT_EQ(io.take(), c.output);
    expect_same_entries(block, before, kPrepared);
    if (!c.accepted) {
        EXPECT_EQ(block.count, kPrepared);
        // Includes the free entry, so a refusal must not leave a kind or a value behind even where
        // count says the entry is unused.
        expect_same_entries(block, before, kPrepared + 1);
        return;
    }
    ASSERT_EQ(block.count, kPrepared + 1);
    const parser_result_t &entry = block.entries[kPrepared];
    EXPECT_EQ(entry.kind, kind);
    // The entry was filled with 0xa5 bytes beforehand, so all 64 bits have to be written; a
    // negative number is compared by its bit pattern, -1 as 2^64 - 1.
    EXPECT_EQ(entry.value.u64, c.value);
    EXPECT_EQ(entry.node, node);
    EXPECT_EQ(entry.subtree, nullptr);
}

// Through the driver: the node alone in the root list (its type's row in
// the table), the end of the line after it.  The quiet path judges the word
// once and stores the entry itself, the traced one asks the results call;
// both store what that call does, and a refusal is the probe's: a plain
// syntax error, nothing printed.
struct DriverOutcome {
    // Filled from two sides: the action sets acted, count and entry while the line runs, and
    // parse_alone adds status and texts afterwards. The defaults stand for a line whose action did
    // not run.
    int status = 0;
    std::string error_text, output;
    bool acted = false;
    uint32_t count = 0;
    parser_result_t entry{};
};

// The end-of-line node is a constant with a null argument, so the action has no pointer to the
// test's own storage and passes its findings through this one static object. It has to be reset
// before each parse, or a refused line would show the entry of the line before.
DriverOutcome &driver_outcome() {
    static DriverOutcome outcome;
    return outcome;
}

void keep_first_entry(parser_config_t * /*context*/, parser_results_t *results,
                      void * /*arg*/) {
    driver_outcome().acted = true;
    driver_outcome().count = results->count;
    driver_outcome().entry = results->entries[0];
}

// Shared end of the grammars in this suite: a number node points to it as its next node, so the
// action runs when the line ends right after the number.
const parser_end_of_line_node_t kKeepEntry = {
    {grammar_parts::kEndOfLine, nullptr, nullptr, "", 0},
    keep_first_entry,
    nullptr};

DriverOutcome parse_alone(const parser_node_t *node, const char *word,
                          const parser_node_ops_t *rows, int32_t trace) {
    test::IoCapture io;
    test::Context t;
    const parser_tree_t tree = {node, rows};
    t.ctx.tree = &tree;
    // An empty word or one with white space has to be quoted to arrive as a single word: " 5" with
    // its leading space is sent as that text between double quotes, while 10 is sent bare.
    bool blank = *word == '\0' || strpbrk(word, " \t\v\f\r\n") != nullptr;
    std::string line = blank ? "\"" + std::string(word) + "\"" : word;
    driver_outcome() = DriverOutcome{};
    // The trace level is global, so it is raised just for the parse and put back at once;
    // otherwise later tests would run traced.
    parser_debug_level = trace;
    int status = parser_parse_string(line.c_str(), &t.ctx, 0);
    parser_debug_level = 0;
    // Taken by value after the parse, because the static object is reset by the next call. The
    // error text is likewise copied into a string before the context goes away.
    DriverOutcome outcome = driver_outcome();
    outcome.status = status;
    outcome.error_text = t.ctx.error_text;
    outcome.output = trace == 0 ? io.take() : "";
    return outcome;
}

void expect_driver_case(const parser_node_t *node, uint32_t kind,
                        const NumberCase &c) {
    if (c.word == nullptr)
        return;  // no line has no word
    for (int32_t trace : {0, 1}) {
        SCOPED_TRACE(trace != 0 ? "traced" : "quiet");
        DriverOutcome o = parse_alone(node, c.word, grammar_parts::kOps, trace);
        if (!c.accepted) {
            // c.output plays no part here: it is the text of a direct results call, and through
            // the driver a refused word stops at the probe.
            EXPECT_EQ(o.status, PARSER_SYNTAX_ERROR);
            EXPECT_EQ(o.error_text, "Syntax error");
            EXPECT_FALSE(o.acted);
            EXPECT_EQ(o.output, "");
            continue;
        }
        EXPECT_EQ(o.status, PARSER_SUCCESS) << o.error_text;
        // The lone line end does not come from the number, whose results call prints nothing for
        // an accepted word.
        EXPECT_EQ(o.output, trace == 0 ? "\n" : "");
        // Leaves the function when the action did not run, as the entry would then be the default
        // one and the checks below would mislead.
        ASSERT_TRUE(o.acted);
        EXPECT_EQ(o.count, 1u);
        EXPECT_EQ(o.entry.kind, kind);
        EXPECT_EQ(o.entry.value.u64, c.value);
        EXPECT_EQ(o.entry.node, node);
        EXPECT_EQ(o.entry.subtree, nullptr);
    }
}

constexpr uint64_t kU64Max = UINT64_MAX;
// Conversion to unsigned is defined modulo 2^64, so bits(-5) is 18446744073709551611, the same 64
// bits the signed entry holds.
constexpr uint64_t bits(int64_t v) { return static_cast<uint64_t>(v); }

class UnsignedNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(UnsignedNumber, ParsesWithinItsRange) {
    const NumberCase &c = GetParam();
    // The node takes its upper bound before its lower one; swapping them would turn [1, 10] into a
    // range no number fits. The row number 3 is not looked up here, because the parse function is
    // called directly.
    parser_unsigned_number_node_t node = {
        {3, nullptr, nullptr, "n", 0}, c.max, c.min};
    expect_case(parser_sub_parse_unsigned_number, &node.node,
                PARSER_VALUE_UNSIGNED, c);
}

TEST_P(UnsignedNumber, DriverStoresWhatTheResultsCallStores) {
    const NumberCase &c = GetParam();
    // For the driver the row number matters: it selects the operations in kOps. The next node has
    // to be the end of the line, or the action that records the entry would not be reached.
    parser_unsigned_number_node_t node = {
        {grammar_parts::kUnsigned, &kKeepEntry.node, nullptr, "n", 0},
        c.max,
        c.min};
    expect_driver_case(&node.node, PARSER_VALUE_UNSIGNED, c);
}

// The words a device types most, digits alone, around the lengths where
// a conversion could overflow: every number node takes exactly what the
// platform's conversion gives where it reports no range error, and refuses
// as out of range what it reports beyond the range (and, for the unsigned
// node, any minus sign it would negate).
TEST(NumberConversion, DecimalWordsConvertAsThePlatformDoes) {
    test::IoCapture io;  // the refusals explain themselves
    test::Context t;
    parser_unsigned_number_node_t u = {
        {3, nullptr, nullptr, "n", 0}, kU64Max, 0};
    parser_signed_number_node_t s = {
        {3, nullptr, nullptr, "n", 0}, INT64_MAX, INT64_MIN};
    // The long words straddle the limits: 9223372036854775807 is the largest signed value, one
    // more fits the unsigned type alone, and 18446744073709551616 is 2^64 and fits neither. The
    // words of 18 and 19 digits lie around the length from which a signed value may overflow.
    for (const char *word : {"0",
                             "1",
                             "9",
                             "10",
                             "00",
                             "09",
                             "0009",
                             "123456789012345678",
                             "999999999999999999",
                             "1000000000000000000",
                             "9223372036854775807",
                             "9223372036854775808",
                             "18446744073709551615",
                             "18446744073709551616",
                             "99999999999999999999",
                             "1a",
                             "12 ",
                             "-0",
                             "+5",
                             "-5",
                             " -5",
                             "-18446744073709551615",
                             "-9223372036854775809",
                             " 5",
                             "\t5",
                             "\v5",
                             "abc",
                             "x1",
                             ".5",
                             "\xe9",
                             "10.0.0.1",
                             "1x",
                             "123456789012345678x",
                             "1234567890123456789x"}) {
        SCOPED_TRACE(word);
        // Drops what the signed refusal of the previous word printed, which would otherwise be
        // mixed into this word's unsigned message.
        io.take();
        char *end = nullptr;
        // strtoull sets errno on a range error but does not clear it on success, so an old ERANGE
        // would make a good word look out of range.
        errno = 0;
        unsigned long long uv = strtoull(word, &end, 0);
        bool whole = *end == '\0';
        // strtoull takes a minus sign and negates modulo 2^64 without reporting an error: "-5"
        // gives 18446744073709551611 and "-18446744073709551615" gives 1. The sign has to be
        // looked for in the text itself.
        bool u_inside = errno != ERANGE && strchr(word, '-') == nullptr;
        // The order matters, as the form is judged before the range. When nothing was converted,
        // end equals word and the message is about digits; "-5" is whole but outside, so it gets
        // the range text.
        const char *u_refusal = end == word ? "No digits found.\n"
                                : !whole    ? "Malformed number.\n"
                                : u_inside  ? ""
                                            : "Valid numbers are from 0 to "
                                              "18446744073709551615.\n\n";
        errno = 0;
        long long sv = strtoll(word, &end, 0);
        bool s_inside = errno != ERANGE;
        parser_results_t block{};
        int match = 0;
        EXPECT_EQ(parser_sub_parse_unsigned_number(word, &u.node, &t.ctx,
                                                   &block, &match),
                  whole && u_inside ? 1 : 0);
        if (whole && u_inside) {
            EXPECT_EQ(block.entries[0].value.u64, uv);
        }
        EXPECT_EQ(io.take(), u_refusal);
        // Starts from an empty block again: after an accepted unsigned word count is 1, and the
        // signed entry would go to index 1 while the check reads index 0.
        block = parser_results_t{};
        EXPECT_EQ(parser_sub_parse_signed_number(word, &s.node, &t.ctx, &block,
                                                 &match),
                  whole && s_inside ? 1 : 0);
        if (whole && s_inside) {
            EXPECT_EQ(block.entries[0].value.s64, sv);
        }
    }
}

const char kRange1To10[] = "Valid numbers are from 1 to 10.\n\n";
const char kRangeAll[] =
    "Valid numbers are from 0 to 18446744073709551615.\n\n";

// Base 0 rules apply: "012" is octal, 8 + 2 = 10, and "08" stops after the 0. Two long negative
// words show why a sign is refused: negated modulo 2^64, 18446744073709551615 would become 1 and
// 18446744073709542400 would become 9216, both inside the ranges given with them. Empty and null
// words get the setup message instead of the one about digits.
INSTANTIATE_TEST_SUITE_P(
    Words, UnsignedNumber,
    ::testing::Values(
        accept("10", 1, 10, 10), accept("0xa", 1, 10, 10),
        accept("0XA", 1, 10, 10), accept("012", 1, 10, 10),  // octal
        accept("1", 1, 10, 1), accept("+7", 1, 10, 7),
        accept(" 5", 1, 10, 5),  // leading white space, as strtoull takes it
        refuse("11", 1, 10, kRange1To10),
        refuse("0", 1, 10, kRange1To10),  // digits, so a range refusal
        refuse("-1", 1, 10, kRange1To10),
        refuse("abc", 1, 10, "No digits found.\n"),
        refuse("-", 1, 10, "No digits found.\n"),
        refuse(" ", 1, 10, "No digits found.\n"),
        refuse("12abc", 1, 10, "Malformed number.\n"),
        refuse("0x", 1, 10, "Malformed number.\n"),  // 0, then the letter x
        refuse("0xg", 1, 10, "Malformed number.\n"),
        refuse("08", 1, 10, "Malformed number.\n"),  // 8 is no octal digit
        refuse("5 ", 1, 10, "Malformed number.\n"),
        refuse("", 1, 10, "Invalid parser setup.\n"),
        refuse(nullptr, 1, 10, "Invalid parser setup.\n"), accept("0", 0, 0, 0),
        accept("00", 0, 0, 0), accept("0x0", 0, 0, 0),
        // The largest value in each base; a minus sign (which the
        // platform would negate modulo 2^64) and text beyond 64 bits
        // (which it would saturate) lie outside every unsigned range.
        accept("18446744073709551615", 0, kU64Max, kU64Max),
        accept("0xffffffffffffffff", 0, kU64Max, kU64Max),
        accept("01777777777777777777777", 0, kU64Max, kU64Max),
        accept("+0x5", 1, 10, 5),  // a plus sign keeps its meaning
        refuse("-1", 0, kU64Max, kRangeAll),
        refuse("-0", 0, kU64Max, kRangeAll),
        refuse("-0x5", 0, kU64Max, kRangeAll),
        refuse(" -5", 0, kU64Max, kRangeAll),
        refuse("-18446744073709551615", 1, 4094,
               "Valid numbers are from 1 to 4094.\n\n"),  // not VLAN 1
        refuse("-18446744073709542400", 68, 9216,
               "Valid numbers are from 68 to 9216.\n\n"),  // not 9216
        refuse("-18446744073709551616", 0, kU64Max, kRangeAll),
        refuse("18446744073709551616", 0, kU64Max, kRangeAll),
        refuse("999999999999999999999", 0, kU64Max, kRangeAll),
        refuse("0x10000000000000000", 0, kU64Max, kRangeAll),
        refuse("02000000000000000000000", 0, kU64Max, kRangeAll),
        refuse("18446744073709551616", 0, 100,
               "Valid numbers are from 0 to 100.\n\n"),
        refuse("-5x", 0, kU64Max, "Malformed number.\n"),
        refuse("-x", 0, kU64Max, "No digits found.\n"),
        refuse("1", 2, kU64Max,
               "Valid numbers are from 2 to 18446744073709551615.\n\n")));

class SignedNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SignedNumber, ParsesWithinItsRange) {
    const NumberCase &c = GetParam();
    // The casts undo bits(), so kMinus5 becomes -5 again; the upper bound comes first, as in the
    // unsigned node.
    parser_signed_number_node_t node = {{3, nullptr, nullptr, "n", 0},
                                        static_cast<int64_t>(c.max),
                                        static_cast<int64_t>(c.min)};
    expect_case(parser_sub_parse_signed_number, &node.node, PARSER_VALUE_SIGNED,
                c);
}

TEST_P(SignedNumber, DriverStoresWhatTheResultsCallStores) {
    const NumberCase &c = GetParam();
    parser_signed_number_node_t node = {
        {grammar_parts::kSigned, &kKeepEntry.node, nullptr, "n", 0},
        static_cast<int64_t>(c.max),
        static_cast<int64_t>(c.min)};
    expect_driver_case(&node.node, PARSER_VALUE_SIGNED, c);
}

const uint64_t kMinus5 = bits(-5);
const uint64_t kS64Min = bits(INT64_MIN);
const uint64_t kS64Max = bits(INT64_MAX);
const char kRangeMinus5To5[] = "Valid numbers are from -5 to 5.\n\n";
const char kRangeSigned[] =
    "Valid numbers are from -9223372036854775808 to "
    "9223372036854775807.\n\n";

// 0x8000000000000000 is 2^63, one above the largest signed value, and must not wrap to the
// smallest one. A word past 64 bits in a narrow range still gets the text with the node's own
// bounds, as "-99999999999999999999" in [-5, 5] shows. A minus sign works with octal and
// hexadecimal digits: "-05" and "-0x5" both give -5.
INSTANTIATE_TEST_SUITE_P(
    Words, SignedNumber,
    ::testing::Values(
        accept("-5", kMinus5, 5, bits(-5)), accept("+5", kMinus5, 5, 5),
        accept("0", kMinus5, 5, 0), accept("-0x5", kMinus5, 5, bits(-5)),
        accept("-05", kMinus5, 5, bits(-5)),
        refuse("-6", kMinus5, 5, kRangeMinus5To5),
        refuse("6", kMinus5, 5, kRangeMinus5To5),
        refuse("9223372036854775808", kMinus5, 5, kRangeMinus5To5),
        refuse("abc", kMinus5, 5, "No digits found.\n"),
        refuse("+", kMinus5, 5, "No digits found.\n"),
        refuse("1x", kMinus5, 5, "Malformed number.\n"),
        refuse("0x", kMinus5, 5, "Malformed number.\n"),
        refuse("--1", kMinus5, 5, "No digits found.\n"),
        refuse("", kMinus5, 5, "Invalid parser setup.\n"),
        // Both ends of the signed 64-bit range; text beyond them (which
        // the platform would saturate) lies outside every signed range.
        accept("9223372036854775807", kS64Min, kS64Max, kS64Max),
        accept("-9223372036854775808", kS64Min, kS64Max, kS64Min),
        accept("0x7fffffffffffffff", kS64Min, kS64Max, kS64Max),
        accept("-1", kS64Min, kS64Max, bits(-1)),
        refuse("9223372036854775808", kS64Min, kS64Max, kRangeSigned),
        refuse("99999999999999999999999", kS64Min, kS64Max, kRangeSigned),
        refuse("0x8000000000000000", kS64Min, kS64Max, kRangeSigned),
        refuse("-9223372036854775809", kS64Min, kS64Max, kRangeSigned),
        refuse("-0x8000000000000001", kS64Min, kS64Max, kRangeSigned),
        refuse("-99999999999999999999", kMinus5, 5, kRangeMinus5To5),
        refuse("-1", 0, kS64Max,
               "Valid numbers are from 0 to 9223372036854775807.\n\n")));

class AddressNode : public ::testing::TestWithParam<NumberCase> {};

TEST_P(AddressNode, ParsesWithinItsRange) {
    const NumberCase &c = GetParam();
    // On a platform with 32-bit pointers the casts cut the bounds to the pointer width; the cases
    // use bounds up to kPtrMax, so no bound loses bits.
    parser_address_node_t node = {{3, nullptr, nullptr, "a", 0},
                                  static_cast<uintptr_t>(c.max),
                                  static_cast<uintptr_t>(c.min)};
    expect_case(parser_sub_parse_address, &node.node, PARSER_VALUE_ADDRESS, c);
}

TEST_P(AddressNode, DriverStoresWhatTheResultsCallStores) {
    const NumberCase &c = GetParam();
    parser_address_node_t node = {
        {grammar_parts::kAddress, &kKeepEntry.node, nullptr, "a", 0},
        static_cast<uintptr_t>(c.max),
        static_cast<uintptr_t>(c.min)};
    expect_driver_case(&node.node, PARSER_VALUE_ADDRESS, c);
}

const uint64_t kPtrMax = UINTPTR_MAX;

// The first three words are one value in three bases: 0x1000 = 4096 = octal 010000. The last case
// is chosen by the pointer width: 0x100000000 needs 33 bits, so it is a valid address with 64-bit
// pointers and out of range with 32-bit ones.
INSTANTIATE_TEST_SUITE_P(
    Words, AddressNode,
    ::testing::Values(
        accept("0x1000", 0x1000, 0xffff, 0x1000),
        accept("4096", 0x1000, 0xffff, 0x1000),
        accept("010000", 0x1000, 0xffff, 0x1000),
        accept("0xFFFF", 0x1000, 0xffff, 0xffff),
        refuse("0xfff", 0x1000, 0xffff, pointer_range(0x1000, 0xffff)),
        refuse("0x10000", 0x1000, 0xffff, pointer_range(0x1000, 0xffff)),
        refuse("0", 0x1000, 0xffff, pointer_range(0x1000, 0xffff)),
        refuse("0", 1, 2, pointer_range(1, 2)),
        refuse("zz", 0x1000, 0xffff, "No digits found.\n"),
        refuse("0x1000h", 0x1000, 0xffff, "Malformed number.\n"),
        refuse("", 0x1000, 0xffff, "Invalid parser setup.\n"),
        accept("0xFFFF", 0, kPtrMax, 0xffff),
        accept("+4096", 0x1000, 0xffff, 0x1000),
        // A minus sign and text beyond 64 bits lie outside every address
        // range, as they do for the unsigned node.
        refuse("-1", 0, kPtrMax, pointer_range(0, kPtrMax)),
        refuse("-0x1000", 0x1000, 0xffff, pointer_range(0x1000, 0xffff)),
        refuse("0x1ffffffffffffffffff", 0, kPtrMax, pointer_range(0, kPtrMax)),
        refuse("18446744073709551616", 0, kPtrMax, pointer_range(0, kPtrMax)),
        // Bits above the pointer width are out of range, not dropped.
        UINTPTR_MAX == UINT64_MAX
            ? accept("0x100000000", 0, kPtrMax, 0x100000000)
            : refuse("0x100000000", 0, kPtrMax, pointer_range(0, kPtrMax))));

// The error text: only the signed node's range refusal explains itself.
class NumberErrorText : public ::testing::Test {
protected:
    int results_call(ParseFn parse, const parser_node_t *node,
                     const char *word) {
        t.ctx.error_text = kDriverText;
        parser_results_t block = prepared_block(node, 0);
        int match = 0;
        return parse(word, node, &t.ctx, &block, &match);
    }
    // Tests compare this pointer with EXPECT_EQ, which checks the address and not the characters,
    // so even storing an equal text at another address would be noticed.
    static constexpr const char *kDriverText = "Unspecified Error";
    test::IoCapture io;
    test::Context t;
    parser_signed_number_node_t sgn = {{3, nullptr, nullptr, "", 0}, 5, -5};
    parser_unsigned_number_node_t uns = {{3, nullptr, nullptr, "", 0}, 10, 1};
    parser_address_node_t adr = {{3, nullptr, nullptr, "", 0}, 10, 1};
};

TEST_F(NumberErrorText, SignedRangeRefusalSetsNumberOutOfRange) {
    EXPECT_EQ(results_call(parser_sub_parse_signed_number, &sgn.node, "-6"), 0);
    EXPECT_STREQ(t.ctx.error_text, "Number out of range.");
}

TEST_F(NumberErrorText, SignedProbeAndOtherRefusalsLeaveIt) {
    int match = 0;
    t.ctx.error_text = kDriverText;
    EXPECT_EQ(parser_sub_parse_signed_number("-6", &sgn.node, &t.ctx, nullptr,
                                             &match),
              0);
    EXPECT_EQ(t.ctx.error_text, kDriverText);
    for (const char *word : {"", "x", "1x"}) {
        EXPECT_EQ(results_call(parser_sub_parse_signed_number, &sgn.node, word),
                  0);
        EXPECT_EQ(t.ctx.error_text, kDriverText) << word;
    }
}

TEST_F(NumberErrorText, UnsignedAndAddressRangeRefusalsLeaveIt) {
    EXPECT_EQ(results_call(parser_sub_parse_unsigned_number, &uns.node, "11"),
              0);
    EXPECT_EQ(t.ctx.error_text, kDriverText);
    EXPECT_EQ(results_call(parser_sub_parse_address, &adr.node, "11"), 0);
    EXPECT_EQ(t.ctx.error_text, kDriverText);
    EXPECT_NE(io.take(), "");  // the range messages did print
}

TEST_F(NumberErrorText, MessagesPassThroughTheErrorHookOnce) {
    // A lambda that becomes a plain function pointer cannot capture, so the counter is static; it
    // is set to 0 by hand because a repeated run of the test would keep the old count.
    static int calls;
    calls = 0;
    t.ctx.error_hook = [](parser_config_t *context) {
        calls++;
        // The hook marks itself as done. With the flag cleared before the first refusal, that one
        // runs the hook and the second finds the flag set, so the "^" line appears once, ahead of
        // both messages.
        context->error_hook_done = 1;
        parser_printf("^\n");
    };
    t.ctx.error_hook_done = 0;
    results_call(parser_sub_parse_unsigned_number, &uns.node, "0x");
    results_call(parser_sub_parse_unsigned_number, &uns.node, "99");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(io.take(),
              "^\nMalformed number.\nValid numbers are from 1 to 10.\n\n");
}

// Per type: the parse and expand operations and a node accepting [1, 10].
struct NumberType {
    const char *name;
    ParseFn parse;
    ExpandFn expand;
    const parser_node_t *node;
    // Decides the expected result for "-3" and "-0": the unsigned and address types have no
    // negative values, and even -0 is no match for them.
    bool takes_minus;
};

const parser_unsigned_number_node_t kUnsigned = {
    {3, nullptr, nullptr, "Frame size", 0}, 10, 1};
const parser_signed_number_node_t kSigned = {
    {3, nullptr, nullptr, "Offset", 0}, 10, 1};
const parser_address_node_t kAddress = {
    {3, nullptr, nullptr, "Where", 0}, 10, 1};

const NumberType kTypes[] = {
    {"unsigned", parser_sub_parse_unsigned_number,
     parser_sub_expand_unsigned_number, &kUnsigned.node, false},
    {"signed", parser_sub_parse_signed_number, parser_sub_expand_signed_number,
     &kSigned.node, true},
    {"address", parser_sub_parse_address, parser_sub_expand_address,
     &kAddress.node, false},
};

void PrintTo(const NumberType &type, std::ostream *os) { *os << type.name; }

class EveryNumberType : public ::testing::TestWithParam<NumberType> {
protected:
    test::IoCapture io;
    test::Context t;
};

TEST_P(EveryNumberType, FullBlockGetsNoEntryButTheWordIsAccepted) {
    const NumberType &type = GetParam();
    parser_results_t block = prepared_block(type.node, PARSER_MAX_RESULTS);
    const parser_results_t before = block;
    int match = 0;
    EXPECT_EQ(type.parse("7", type.node, &t.ctx, &block, &match), 1);
    EXPECT_EQ(block.count, static_cast<uint32_t>(PARSER_MAX_RESULTS));
    expect_same_entries(block, before, PARSER_MAX_RESULTS);
    EXPECT_EQ(io.take(), "");
    // A refusal in a full block still explains itself.
    EXPECT_EQ(type.parse("7x", type.node, &t.ctx, &block, &match), 0);
    EXPECT_EQ(io.take(), "Malformed number.\n");
}

TEST_P(EveryNumberType, LastFreeEntryIsFilled) {
    const NumberType &type = GetParam();
    // The boundary next to the full block: with one entry free, the number must go to index
    // PARSER_MAX_RESULTS - 1, so a limit check that stops one early fails here.
    parser_results_t block = prepared_block(type.node, PARSER_MAX_RESULTS - 1);
    int match = 0;
    EXPECT_EQ(type.parse("7", type.node, &t.ctx, &block, &match), 1);
    ASSERT_EQ(block.count, static_cast<uint32_t>(PARSER_MAX_RESULTS));
    EXPECT_EQ(block.entries[PARSER_MAX_RESULTS - 1].value.u64, 7u);
}

TEST_P(EveryNumberType, ExpandTellsAWellFormedNumberWhateverItsRange) {
    const NumberType &type = GetParam();
    struct {
        const char *word;
        int match;
    } const cases[] = {
        {"99", PARSER_MATCH_PARTIAL},
        {"0x63", PARSER_MATCH_PARTIAL},
        {"0", PARSER_MATCH_PARTIAL},
        {"+3", PARSER_MATCH_PARTIAL},
        {"", PARSER_MATCH_NONE},
        {nullptr, PARSER_MATCH_NONE},
        {"abc", PARSER_MATCH_NONE},
        {"9x", PARSER_MATCH_NONE},
        {"0x", PARSER_MATCH_NONE},
        {"-", PARSER_MATCH_NONE},
        // No value of any of the types, whatever the node's bounds.
        {"99999999999999999999", PARSER_MATCH_NONE},
        {"0x10000000000000000", PARSER_MATCH_NONE},
        // Negative: a value of the signed type only.
        {"-3", type.takes_minus ? PARSER_MATCH_PARTIAL : PARSER_MATCH_NONE},
        {"-0", type.takes_minus ? PARSER_MATCH_PARTIAL : PARSER_MATCH_NONE},
    };
    // Expansion looks at the form and at the limits of the type, not at the node's bounds: 99 and
    // 0x63 lie outside [1, 10] and are still partial, while a number beyond 64 bits is no match.
    // No completion text is returned in any case, hence the null.
    for (const auto &c : cases) {
        int match = 0;
        EXPECT_EQ(type.expand(c.word, type.node, &t.ctx, &match), nullptr);
        EXPECT_EQ(match, c.match) << (c.word != nullptr ? c.word : "(null)");
    }
    EXPECT_EQ(io.take(), "");
}

INSTANTIATE_TEST_SUITE_P(Types, EveryNumberType, ::testing::ValuesIn(kTypes));

// Whole lines: "vlan" then <1-4094> beside the keyword "all" (a list the
// search walks, or looks up once the grammar is declared), "offset" then
// a signed number alone in its list (which the driver judges itself).  A
// word that is no value of the type is refused as one outside the bounds
// is: a syntax error at that word, and the action never runs.
struct LineCase {
    const char *line;
    bool accepted;
    uint64_t value;
};

constexpr parser_keyword_node_t keyword(const char *text,
                                        const parser_node_t *next,
                                        const parser_node_t *alternative,
                                        int32_t save) {
    // With save set to 0 the keyword leaves no entry, which is why the number after "vlan" or
    // "offset" is entry 0 for keep_first_entry to copy.
    return {{grammar_parts::kKeyword, next, alternative, "", 0},
            text,
            0,
            save,
            {0},
            0};
}

// Defined from the end of the line backwards, because a node holds the addresses of its successor
// and its alternative and these have to be declared first.
const parser_keyword_node_t kAllVlans =
    keyword("all", &kKeepEntry.node, nullptr, 1);
const parser_unsigned_number_node_t kVlanId = {
    {grammar_parts::kUnsigned, &kKeepEntry.node, &kAllVlans.node, "VLAN id", 0},
    4094,
    1};
const parser_signed_number_node_t kOffset = {
    {grammar_parts::kSigned, &kKeepEntry.node, nullptr, "Offset", 0},
    INT64_MAX,
    INT64_MIN};
const parser_keyword_node_t kOffsetKw =
    keyword("offset", &kOffset.node, nullptr, 0);
const parser_keyword_node_t kVlanKw =
    keyword("vlan", &kVlanId.node, &kOffsetKw.node, 0);
const parser_tree_t kLineTree = {&kVlanKw.node, grammar_parts::kOps};

// Shown by its line: the default printer reads the record's padding.
void PrintTo(const LineCase &c, std::ostream *os) { *os << c.line; }

class NumberInALine : public ::testing::TestWithParam<LineCase> {};

TEST_P(NumberInALine, NoValueOfTheTypeIsASyntaxError) {
    const LineCase &c = GetParam();
    for (int declared : {0, 1}) {
        for (int32_t trace : {0, 1}) {
            SCOPED_TRACE(std::string(declared ? "declared" : "walked") +
                         (trace ? ", traced" : ", quiet"));
            ASSERT_EQ(parser_index_tree(&kLineTree, declared), 0);
            test::IoCapture io;
            test::Context t;
            t.ctx.tree = &kLineTree;
            driver_outcome() = DriverOutcome{};
            parser_debug_level = trace;
            int status = parser_parse_string(c.line, &t.ctx, 0);
            parser_debug_level = 0;
            // Undone before the checks, because a refused case goes to the next round with
            // continue, and the shared tree must not stay declared for later tests.
            ASSERT_EQ(parser_index_tree(&kLineTree, 0), 0);
            const DriverOutcome &o = driver_outcome();
            if (!c.accepted) {
                EXPECT_EQ(status, PARSER_SYNTAX_ERROR);
                EXPECT_STREQ(t.ctx.error_text, "Syntax error");
                EXPECT_FALSE(o.acted);
                continue;
            }
            EXPECT_EQ(status, PARSER_SUCCESS) << t.ctx.error_text;
            ASSERT_TRUE(o.acted);
            EXPECT_EQ(o.entry.value.u64, c.value);
        }
    }
}

// Read modulo 2^64, -18446744073709547522 would be 4094 and 18446744073709551617 would be 1, both
// valid ids, so these words show that the driver refuses them by the text and does not check a
// wrapped value.
INSTANTIATE_TEST_SUITE_P(
    Lines, NumberInALine,
    ::testing::Values(
        LineCase{"vlan 1", true, 1}, LineCase{"vlan 4094", true, 4094},
        LineCase{"vlan +7", true, 7},
        LineCase{"vlan -18446744073709551615", false, 0},  // was VLAN 1
        LineCase{"vlan -18446744073709547522", false, 0},  // was 4094
        LineCase{"vlan -0", false, 0}, LineCase{"vlan 4095", false, 0},
        LineCase{"vlan 18446744073709551617", false, 0},
        LineCase{"offset -9223372036854775808", true, bits(INT64_MIN)},
        LineCase{"offset 9223372036854775807", true, bits(INT64_MAX)},
        LineCase{"offset -9223372036854775809", false, 0},  // was INT64_MIN
        LineCase{"offset 9223372036854775808", false, 0},   // was INT64_MAX
        LineCase{"offset 0x8000000000000000", false, 0}));

// The driver judges only the library's own rows, and only nodes the user
// may see.
int counted_number_stores = 0;
int counting_number(const char *word, const parser_node_t *node,
                    parser_config_t *context, parser_results_t *results,
                    int *match) {
    // Counts calls that hand over a block, so the driver's silent probes do not add to the number.
    if (results != nullptr)
        counted_number_stores++;
    return parser_sub_parse_unsigned_number(word, node, context, results,
                                            match);
}

TEST(NumberThroughTheDriver, ClientRowStoresItsOwnEntry) {
    // A writable copy of the library's rows, as kOps is shared by the other tests; the places the
    // macro does not fill are zero.
    parser_node_ops_t rows[16] = {GRAMMAR_PARTS_LIBRARY_ROWS};
    rows[grammar_parts::kUnsigned].parse = counting_number;
    const parser_unsigned_number_node_t node = {
        {grammar_parts::kUnsigned, &kKeepEntry.node, nullptr, "n", 0}, 10, 1};
    counted_number_stores = 0;
    // Trace level 0 is the path on which the driver would store a number itself, so a count of 1
    // shows that it asked this row instead.
    DriverOutcome o = parse_alone(&node.node, "7", rows, 0);
    EXPECT_EQ(o.status, PARSER_SUCCESS);
    EXPECT_EQ(counted_number_stores, 1);
    EXPECT_EQ(o.entry.value.u64, 7u);
}

TEST(NumberThroughTheDriver, NodeAboveTheUsersLevelTakesNothing) {
    // The trailing 1 puts the node above the level of the test context; the word 7 fits [1, 10],
    // so the level is the one reason left for the syntax error.
    const parser_unsigned_number_node_t node = {
        {grammar_parts::kUnsigned, &kKeepEntry.node, nullptr, "n", 1}, 10, 1};
    DriverOutcome o = parse_alone(&node.node, "7", grammar_parts::kOps, 0);
    EXPECT_EQ(o.status, PARSER_SYNTAX_ERROR);
    EXPECT_FALSE(o.acted);
}

TEST(NumberNodeLines, HelpShowsThePlaceholderAndTheNodesHelp) {
    test::IoCapture io;
    test::Context t;
    parser_sub_display_help_unsigned_number(&kUnsigned.node, &t.ctx);
    parser_sub_display_help_signed_number(&kSigned.node, &t.ctx);
    parser_sub_display_help_address(&kAddress.node, &t.ctx);
    // Each placeholder is padded to 22 characters, so the help texts line up: 8 plus 14 spaces for
    // the number, 9 plus 13 for the address.
    EXPECT_EQ(io.take(),
              "    <number>              Frame size\n"
              "    <number>              Offset\n"
              "    <address>             Where\n");
}

TEST(NumberNodeLines, DebugLinesGiveTheLowerBoundFirst) {
    test::IoCapture io;
    const parser_unsigned_number_node_t u = {
        {3, nullptr, nullptr, "", 0}, kU64Max, 1};
    const parser_signed_number_node_t s = {
        {3, nullptr, nullptr, "", 0}, INT64_MAX, INT64_MIN};
    const parser_address_node_t a = {{3, nullptr, nullptr, "", 0}, 0xffff, 0};
    parser_sub_display_debug_unsigned_number(&u.node);
    EXPECT_EQ(io.take(),
              "NODE: Unsigned number, min=1, max=18446744073709551615\n");
    parser_sub_display_debug_signed_number(&s.node);
    EXPECT_EQ(io.take(),
              "NODE: Signed number, min=-9223372036854775808, "
              "max=9223372036854775807\n");
    parser_sub_display_debug_address(&a.node);
    char expected[128];
    // Null is printed differently from platform to platform by %p, so both pointers go through
    // snprintf. The address node shares the label of the unsigned one.
    snprintf(expected, sizeof expected,
             "NODE: Unsigned number, min=%p, max=%p\n",
             static_cast<void *>(nullptr), reinterpret_cast<void *>(0xffff));
    EXPECT_EQ(io.take(), expected);
}

TEST(NumberNodeLines, CleanupLeavesTheEntryAlone) {
    test::Context t;
    parser_results_t block = prepared_block(&kUnsigned.node, 0);
    int match = 0;
    ASSERT_EQ(parser_sub_parse_unsigned_number("5", &kUnsigned.node, &t.ctx,
                                               &block, &match),
              1);
    // Taken after the parse, so the three cleanups are compared with a stored number and not with
    // the fill bytes.
    const parser_results_t before = block;
    parser_sub_cleanup_unsigned_number(&block.entries[0], &t.ctx);
    parser_sub_cleanup_signed_number(&block.entries[0], &t.ctx);
    parser_sub_cleanup_address(&block.entries[0], &t.ctx);
    expect_same_entries(block, before, 1);
}

}  // namespace
