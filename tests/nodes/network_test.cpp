// IP address, IP mask and Ethernet address nodes: the probe screens
// characters only, the results call converts and either appends its entry
// or prints its one message; expansion, help and debug lines.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "nodes/nodes_support.h"
#include "support.h"

namespace {

using nodes_test::kFill;
using nodes_test::ParseFn;
using nodes_test::prepared_block;

// Packs four octets with the first in the highest byte, so ip(1, 2, 3, 4) is 0x01020304. The
// 64-bit parameters keep a << 24 from overflowing a signed int for 255 and leave the upper half of
// the result zero.
constexpr uint64_t ip(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// The two address nodes share one parse function; the trailing 0 or 1 picks its behaviour. With 1,
// a word such as "router" gets past the probe and is refused by the results call with a message
// about hostnames.
const parser_ipaddress_node_t kIp = {{5, nullptr, nullptr, "Address", 0}, 0};
const parser_ipaddress_node_t kIpNames = {{5, nullptr, nullptr, "Peer", 0}, 1};
const parser_node_t kMask = {6, nullptr, nullptr, "Mask", 0};
const parser_node_t kEth = {7, nullptr, nullptr, "MAC", 0};

enum class Type { kIp, kIpNames, kMask, kEth };

struct TypeInfo {
    const char *name;
    ParseFn parse;
    const parser_node_t *node;
    uint32_t kind;
};

// kEth leaves the switch and uses the final return, so the function returns a value on all paths
// without a default label that would hide a missing enumerator from the compiler's warnings.
TypeInfo info(Type type) {
    switch (type) {
    case Type::kIp:
        return {"ipaddress", parser_sub_parse_ipaddress, &kIp.node,
                PARSER_VALUE_IPADDRESS};
    case Type::kIpNames:
        return {"ipaddress allow_names", parser_sub_parse_ipaddress,
                &kIpNames.node, PARSER_VALUE_IPADDRESS};
    case Type::kMask:
        return {"ipmask", parser_sub_parse_ipmask, &kMask, PARSER_VALUE_IPMASK};
    case Type::kEth:
        break;
    }
    return {"ethaddress", parser_sub_parse_ethaddress, &kEth,
            PARSER_VALUE_ETHADDRESS};
}

/* Probe calls: characters only, partial or none, never a word of output. */

struct ProbeCase {
    Type type;
    const char *word;
    bool plausible;
};

void PrintTo(const ProbeCase &c, std::ostream *os) {
    *os << info(c.type).name << " \"" << c.word << '"';
}

class NetworkProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(NetworkProbe, ScreensCharactersSilently) {
    const ProbeCase &c = GetParam();
    const TypeInfo t = info(c.type);
    test::IoCapture io;
    test::Context context;
    context.ctx.error_text = "untouched";
    int match = 0;
    // The null results pointer is what makes this a probe; the same function converts and stores
    // once it is given a block.
    EXPECT_EQ(t.parse(c.word, t.node, &context.ctx, nullptr, &match),
              c.plausible ? 1 : 0);
    // An accepted word counts as partial, not exact, because the characters alone prove little:
    // the empty word passes here and is refused as malformed by the results call.
    EXPECT_EQ(match, c.plausible ? PARSER_MATCH_PARTIAL : PARSER_MATCH_NONE);
    EXPECT_EQ(io.take(), "");
    EXPECT_STREQ(context.ctx.error_text, "untouched");
}

// What passes depends on the node: "\r" is refused for the plain address but taken when names are
// allowed. For masks, upper-case hex digits count only after a lower-case 0x and with no dot in
// the word, so "0xFfFf" passes while "0Xff" and "0xFFFFFF00." do not.
INSTANTIATE_TEST_SUITE_P(
    Words, NetworkProbe,
    ::testing::Values(
        ProbeCase{Type::kIp, "1.2.3.4", true}, ProbeCase{Type::kIp, "", true},
        ProbeCase{Type::kIp, "999..9.", true},  // characters only
        ProbeCase{Type::kIp, "host", false},
        ProbeCase{Type::kIp, "1.2.3.4/24", false},
        ProbeCase{Type::kIp, "-1", false}, ProbeCase{Type::kIp, "\r", false},
        ProbeCase{Type::kIpNames, "host", true},
        ProbeCase{Type::kIpNames, "\r", true},
        ProbeCase{Type::kIpNames, "", true},
        ProbeCase{Type::kMask, "255.255.255.0", true},
        ProbeCase{Type::kMask, "0xffffff00", true},
        ProbeCase{Type::kMask, "24", true},
        ProbeCase{Type::kMask, "fade.x", true},
        ProbeCase{Type::kMask, "", true},
        // The hexadecimal form takes its digits in either case, as the
        // converter does; other upper-case words stay no mask.
        ProbeCase{Type::kMask, "0xFFFFFF00", true},
        ProbeCase{Type::kMask, "0xFfFf", true},
        ProbeCase{Type::kMask, "0xFFFFFF00.", false},
        ProbeCase{Type::kMask, "0xFG", false},
        ProbeCase{Type::kMask, "FF", false},
        ProbeCase{Type::kMask, "1.2.3.F", false},
        ProbeCase{Type::kMask, "0Xff", false},
        ProbeCase{Type::kMask, "0XFF", false},
        ProbeCase{Type::kMask, "g", false},
        ProbeCase{Type::kMask, "/24", false},
        ProbeCase{Type::kMask, "\r", false},
        ProbeCase{Type::kEth, "00:11:22:33:44:55", true},
        ProbeCase{Type::kEth, "aA:bB:cC:dD:eE:fF", true},
        ProbeCase{Type::kEth, ":::", true}, ProbeCase{Type::kEth, "", true},
        ProbeCase{Type::kEth, "00-11-22-33-44-55", false},
        ProbeCase{Type::kEth, "0g", false},
        ProbeCase{Type::kEth, "\r", false}));

/* Results calls: the converted entry, or exactly one message. */

struct ResultCase {
    Type type;
    const char *word;
    const char *message;           // null: accepted
    uint64_t value;                // address or mask
    std::array<uint8_t, 6> bytes;  // Ethernet address
};

ResultCase ok(Type type, const char *word, uint64_t value) {
    return {type, word, nullptr, value, {}};
}
ResultCase ok_eth(const char *word, std::array<uint8_t, 6> bytes) {
    return {Type::kEth, word, nullptr, 0, bytes};
}
ResultCase bad(Type type, const char *word, const char *message) {
    return {type, word, message, 0, {}};
}

void PrintTo(const ResultCase &c, std::ostream *os) {
    *os << info(c.type).name << " \"" << c.word << '"';
}

class NetworkResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(NetworkResult, AppendsTheValueOrReportsOnce) {
    const ResultCase &c = GetParam();
    const TypeInfo t = info(c.type);
    test::IoCapture io;
    test::Context context;
    // Two entries are already in use, so a call that stored at index 0 instead of at count would
    // be caught. The copy below keeps the state of the free entry for the refusal check.
    parser_results_t block = prepared_block(t.node, 2);
    const parser_results_t before = block;
    int match = 0;
    EXPECT_EQ(t.parse(c.word, t.node, &context.ctx, &block, &match),
              c.message == nullptr ? 1 : 0);
    if (c.message != nullptr) {
        EXPECT_EQ(io.take(), std::string(c.message) + "\n");
        EXPECT_EQ(match, PARSER_MATCH_NONE);
        EXPECT_EQ(block.count, 2u);
        // The free entry's value must still hold its fill bytes: a word such as "1.2.3." may not
        // leave behind the octets read before the error.
        EXPECT_EQ(memcmp(&block.entries[2].value, &before.entries[2].value,
                         sizeof block.entries[2].value),
                  0);
        return;
    }
    EXPECT_EQ(io.take(), "");
    // Stops here on a wrong count, since entry 2 would then still hold fill bytes and the checks
    // below would mean nothing.
    ASSERT_EQ(block.count, 3u);
    const parser_result_t &entry = block.entries[2];
    // The kind starts as fill bytes and has to be written by the call, while node and subtree were
    // put there by prepared_block and have to survive it.
    EXPECT_EQ(entry.kind, t.kind);
    EXPECT_EQ(entry.node, t.node);
    EXPECT_EQ(entry.subtree, nullptr);
    if (c.type != Type::kEth) {
        // The value started as eight 0xa5 bytes, so a store of just 32 bits would leave 0xa5a5a5a5
        // in the other half and fail this 64-bit comparison.
        EXPECT_EQ(entry.value.u64, c.value);  // high half zero
        return;
    }
    EXPECT_EQ(memcmp(entry.value.bytes, c.bytes.data(), 6), 0);
    EXPECT_EQ(entry.value.bytes[6], kFill);  // the last two bytes are left
    EXPECT_EQ(entry.value.bytes[7], kFill);
}

INSTANTIATE_TEST_SUITE_P(
    Words, NetworkResult,
    ::testing::Values(
        ok(Type::kIp, "1.2.3.4", ip(1, 2, 3, 4)),
        ok(Type::kIp, "255.255.255.255", ip(255, 255, 255, 255)),
        ok(Type::kIp, "1.2.3.4.5", ip(1, 2, 3, 4)),
        ok(Type::kIp, "10", ip(10, 0, 0, 0)),
        ok(Type::kIp, "10.1.2", ip(10, 1, 2, 0)),
        bad(Type::kIp, "1.2.3.", "Malformed IP address."),
        bad(Type::kIp, "1..2", "Malformed IP address."),
        bad(Type::kIp, "256.1.1.1", "Malformed IP address."),
        bad(Type::kIp, "", "Malformed IP address."),
        bad(Type::kIp, "host", "Malformed IP address."),
        ok(Type::kIpNames, "192.168.0.1", ip(192, 168, 0, 1)),
        bad(Type::kIpNames, "router", "Hostnames not supported."),
        bad(Type::kIpNames, "1..2", "Hostnames not supported."),
        bad(Type::kIpNames, "\r", "Hostnames not supported."),
        ok(Type::kMask, "10", ip(255, 192, 0, 0)), ok(Type::kMask, "0", 0),
        ok(Type::kMask, "8", ip(255, 0, 0, 0)),
        ok(Type::kMask, "16.0.0.0", ip(255, 255, 0, 0)),
        ok(Type::kMask, "32", ip(255, 255, 255, 255)),
        ok(Type::kMask, "33", ip(33, 0, 0, 0)),
        ok(Type::kMask, "255.255.255.0", ip(255, 255, 255, 0)),
        ok(Type::kMask, "255.0.255.0", ip(255, 0, 255, 0)),
        bad(Type::kMask, "0x", "Malformed IP mask."),  // was 0.0.0.0
        ok(Type::kMask, "0xffffff00", ip(255, 255, 255, 0)),
        ok(Type::kMask, "0xFFFFFF00", ip(255, 255, 255, 0)),
        bad(Type::kMask, "0x123456789", "Malformed IP mask."),
        bad(Type::kMask, "1..2", "Malformed IP mask."),
        bad(Type::kMask, "", "Malformed IP mask."),
        ok_eth("0:1:2:3:4:5", {0, 1, 2, 3, 4, 5}),
        // Nothing may follow the sixth group (these were cut to six).
        bad(Type::kEth, "00:11:22:33:44:55:66", "Malformed Ethernet address."),
        bad(Type::kEth, "00:11:22:33:44:556", "Malformed Ethernet address."),
        bad(Type::kEth, "00:11:22:33:44:55:", "Malformed Ethernet address."),
        ok_eth("00:11:22:33:44:5", {0x00, 0x11, 0x22, 0x33, 0x44, 0x05}),
        ok_eth("aA:bB:cC:dD:eE:fF", {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}),
        bad(Type::kEth, "00:11:22:33:44", "Malformed Ethernet address."),
        bad(Type::kEth, "00::22:33:44:55", "Malformed Ethernet address."),
        bad(Type::kEth, "001:1:2:3:4:5", "Malformed Ethernet address."),
        bad(Type::kEth, "", "Malformed Ethernet address.")));

class EveryNetworkType : public ::testing::TestWithParam<Type> {
protected:
    test::IoCapture io;
    test::Context t;
};

TEST_P(EveryNetworkType, FullBlockGetsNoEntryButTheWordIsAccepted) {
    const TypeInfo type = info(GetParam());
    const char *word = GetParam() == Type::kEth ? "0:1:2:3:4:5" : "8";
    parser_results_t block = prepared_block(type.node, PARSER_MAX_RESULTS);
    int match = 0;
    EXPECT_EQ(type.parse(word, type.node, &t.ctx, &block, &match), 1);
    EXPECT_EQ(block.count, static_cast<uint32_t>(PARSER_MAX_RESULTS));
    // The last entry must keep its fill byte: the call may neither overwrite it nor count past the
    // limit, yet it still reports the word as accepted.
    EXPECT_EQ(block.entries[PARSER_MAX_RESULTS - 1].value.bytes[0], kFill);
    EXPECT_EQ(io.take(), "");
    EXPECT_EQ(type.parse("..", type.node, &t.ctx, &block, &match), 0);
    EXPECT_NE(io.take(), "");  // a refusal still explains itself
}

TEST_P(EveryNetworkType, ExpandIsPartialWithNothingToComplete) {
    const parser_node_t *node = info(GetParam()).node;
    // auto fixes the function pointer type from the address version, so the mask and Ethernet
    // versions must keep the same signature to be assignable. Both address nodes use this starting
    // value.
    auto expand = parser_sub_expand_ipaddress;
    if (GetParam() == Type::kMask)
        expand = parser_sub_expand_ipmask;
    if (GetParam() == Type::kEth)
        expand = parser_sub_expand_ethaddress;
    // Expansion does no screening: "\r", which the probes of the plain address, mask and Ethernet
    // nodes refuse, is a partial match here too.
    for (const char *word : {"1.2.3.4", "", "zz", "\r"}) {
        int match = 0;
        EXPECT_EQ(expand(word, node, &t.ctx, &match), nullptr);
        EXPECT_EQ(match, PARSER_MATCH_PARTIAL) << word;
    }
    EXPECT_EQ(io.take(), "");
}

INSTANTIATE_TEST_SUITE_P(Types, EveryNetworkType,
                         ::testing::Values(Type::kIp, Type::kIpNames,
                                           Type::kMask, Type::kEth));

TEST(NetworkNodeLines, HelpShowsTheSyntaxAndTheNodesHelp) {
    test::IoCapture io;
    test::Context t;
    // The calls run in the order of the expected lines. The short placeholders are padded to 22
    // characters, 12 plus 10 spaces for the address and 18 plus 4 for Ethernet, while the two
    // longer ones are followed by three spaces.
    parser_sub_display_help_ipaddress(&kIp.node, &t.ctx);
    parser_sub_display_help_ipaddress(&kIpNames.node, &t.ctx);
    parser_sub_display_help_ipmask(&kMask, &t.ctx);
    parser_sub_display_help_ethaddress(&kEth, &t.ctx);
    EXPECT_EQ(io.take(),
              "    <ip address>          Address\n"
              "    <ip address | hostname>   Peer\n"
              "    <ip mask | prefix length>   Mask\n"
              "    <Ethernet address>    MAC\n");
}

TEST(NetworkNodeLines, DebugLines) {
    test::IoCapture io;
    parser_sub_display_debug_ipaddress(&kIp.node);
    EXPECT_EQ(io.take(), "NODE: IP address\n");
    parser_sub_display_debug_ipaddress(&kIpNames.node);
    EXPECT_EQ(io.take(), "NODE: IP address, allow names\n");
    parser_sub_display_debug_ipmask(&kMask);
    EXPECT_EQ(io.take(), "NODE: IP mask\n");
    parser_sub_display_debug_ethaddress(&kEth);
    EXPECT_EQ(io.take(), "");
}

TEST(NetworkNodeLines, CleanupLeavesTheEntryAlone) {
    test::Context t;
    parser_results_t block = prepared_block(&kIp.node, 0);
    int match = 0;
    ASSERT_EQ(parser_sub_parse_ipaddress("1.2.3.4", &kIp.node, &t.ctx, &block,
                                         &match),
              1);
    // All three cleanups get the same address entry. The value lies in the entry itself, so there
    // is nothing to release, and count, value and node must stay as they were.
    parser_sub_cleanup_ipaddress(&block.entries[0], &t.ctx);
    parser_sub_cleanup_ipmask(&block.entries[0], &t.ctx);
    parser_sub_cleanup_ethaddress(&block.entries[0], &t.ctx);
    EXPECT_EQ(block.count, 1u);
    EXPECT_EQ(block.entries[0].value.u64, ip(1, 2, 3, 4));
    EXPECT_EQ(block.entries[0].node, &kIp.node);
}

}  // namespace
