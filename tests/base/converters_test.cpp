// The ascii_to_* text converters: accepted forms, refusals, and outputs
// written only on success.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "cliparse.h"

namespace {

// Each suite feeds a table of texts to one converter through a parameterised body, which fills the
// output with a marker, calls the converter, then compares both the return value and the output.
// Refused rows expect the marker back, except for ascii_to_unsigned, which reports refusal through
// its base output instead. Two plain tests add a sweep over byte values and the null text. IPv4
// values are packed with the first number in the top byte, so ip(10, 1, 0, 0) is 0x0a010000.
constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}
// No accepted row expects this value, so finding it afterwards means the converter wrote nothing.
constexpr uint32_t kUntouched = 0xdeadbeef;

// One row, used by both the address and the mask suites. For refused rows value is only a filler
// that the tests never compare.
struct IpCase {
    const char *text;
    int ok;
    uint32_t value;
};

class IpAddress : public ::testing::TestWithParam<IpCase> {};

TEST_P(IpAddress, Converts) {
    uint32_t out = kUntouched;
    // Compared for equality, so success has to be exactly 1, not just non-zero.
    EXPECT_EQ(ascii_to_ipaddress(GetParam().text, &out), GetParam().ok);
    // A converter that stored the leading 1 of "1..2" before refusing it would fail here.
    EXPECT_EQ(out, GetParam().ok ? GetParam().value : kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IpAddress,
    ::testing::Values(
        IpCase{"1.2.3.4", 1, ip(1, 2, 3, 4)},
        IpCase{"1.2.3.4.5", 1, ip(1, 2, 3, 4)},
        IpCase{"1.2.3.4.", 1, ip(1, 2, 3, 4)},
        IpCase{"255.255.255.255", 1, 0xffffffffu},
        IpCase{"007.0.0.1", 1, ip(7, 0, 0, 1)},
        IpCase{"10", 1, ip(10, 0, 0, 0)}, IpCase{"10.1", 1, ip(10, 1, 0, 0)},
        IpCase{"10.1.2", 1, ip(10, 1, 2, 0)}, IpCase{"1.2.3.", 0, 0},
        IpCase{"1..2", 0, 0}, IpCase{"256.1.1.1", 0, 0}, IpCase{"", 0, 0},
        IpCase{".1", 0, 0}, IpCase{"1.2.3.4x", 0, 0}, IpCase{"host", 0, 0},
        IpCase{"1.-2", 0, 0}, IpCase{"0.0.0.0", 1, 0},
        IpCase{"00000000255.1", 1, ip(255, 1, 0, 0)},
        IpCase{"1.2.3.4..", 1, ip(1, 2, 3, 4)},
        IpCase{"1.2.3.4.x", 1, ip(1, 2, 3, 4)}, IpCase{"1.2.3.4 5", 0, 0},
        IpCase{"2550", 0, 0}, IpCase{"1.256", 0, 0}, IpCase{".", 0, 0},
        IpCase{" 1", 0, 0}, IpCase{"1 ", 0, 0}));

class IpMask : public ::testing::TestWithParam<IpCase> {};

TEST_P(IpMask, Converts) {
    uint32_t out = kUntouched;
    EXPECT_EQ(ascii_to_ipmask(GetParam().text, &out), GetParam().ok);
    EXPECT_EQ(out, GetParam().ok ? GetParam().value : kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IpMask,
    ::testing::Values(
        IpCase{"0", 1, 0}, IpCase{"8", 1, ip(255, 0, 0, 0)},
        IpCase{"10", 1, ip(255, 192, 0, 0)},
        IpCase{"24", 1, ip(255, 255, 255, 0)},
        IpCase{"24.0.0.0", 1, ip(255, 255, 255, 0)},
        IpCase{"16.0.0.0", 1, ip(255, 255, 0, 0)}, IpCase{"32", 1, 0xffffffffu},
        IpCase{"33", 1, ip(33, 0, 0, 0)},
        IpCase{"255.255.255.0", 1, ip(255, 255, 255, 0)},
        IpCase{"255.0.255.0", 1, ip(255, 0, 255, 0)},
        IpCase{"0x", 0, 0},  // no digits: no mask, not 0.0.0.0
        IpCase{"0xff", 1, ip(255, 0, 0, 0)},
        IpCase{"0xffffff00", 1, ip(255, 255, 255, 0)},
        IpCase{"0xFFFFFF00", 1, ip(255, 255, 255, 0)},
        IpCase{"0x123456789", 0, 0}, IpCase{"0xfg", 0, 0}, IpCase{"0Xff", 0, 0},
        IpCase{"1..2", 0, 0}, IpCase{"", 0, 0},
        IpCase{"1", 1, ip(128, 0, 0, 0)}, IpCase{"0.0.0.0", 1, 0},
        IpCase{"24.0.0.0.junk", 1, ip(255, 255, 255, 0)},
        IpCase{"32.0.0.1", 1, ip(32, 0, 0, 1)},
        IpCase{"0x1", 1, ip(16, 0, 0, 0)},
        IpCase{"0x18", 1, ip(24, 0, 0, 0)},  // not a prefix
        IpCase{"0x00000000", 1, 0}, IpCase{"0xffffffff", 1, 0xffffffffu},
        IpCase{"0xfffffffff", 0, 0}, IpCase{"0x.", 0, 0}, IpCase{"0xff ", 0, 0},
        IpCase{"256", 0, 0}));

// The bytes are in text order; refused rows leave them empty and the test ignores them.
struct EthCase {
    const char *text;
    int ok;
    std::array<uint8_t, 6> bytes;
};

// Printed by its text, not as raw bytes: the record's padding would be read
// uninitialised (and valgrind would report every case).
void PrintTo(const EthCase &c, std::ostream *os) {
    *os << '"' << c.text << '"';
}

class EthAddress : public ::testing::TestWithParam<EthCase> {};

TEST_P(EthAddress, Converts) {
    std::array<uint8_t, 6> out{0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
    // Copied before the call, so a refusal that changed even one byte shows up.
    const std::array<uint8_t, 6> untouched = out;
    EXPECT_EQ(ascii_to_ethaddress(GetParam().text, out.data()), GetParam().ok);
    EXPECT_EQ(out, GetParam().ok ? GetParam().bytes : untouched);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EthAddress,
    ::testing::Values(
        EthCase{"0:1:2:3:4:5", 1, {0, 1, 2, 3, 4, 5}},
        EthCase{"00:11:22:33:44:5", 1, {0x00, 0x11, 0x22, 0x33, 0x44, 0x05}},
        EthCase{"aB:cD:Ef:01:23:45", 1, {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45}},
        // The whole text is the address: nothing may follow the sixth
        // group (these were cut to six groups).
        EthCase{"00:11:22:33:44:55:66", 0, {}},
        EthCase{"00:11:22:33:44:556", 0, {}},
        EthCase{"00:11:22:33:44:55:", 0, {}},
        EthCase{"00:11:22:33:44:55xyz", 0, {}},
        EthCase{"00:11:22:33:44:55 ", 0, {}}, EthCase{"00:11:22:33:44", 0, {}},
        EthCase{"00::22:33:44:55", 0, {}}, EthCase{"001:1:2:3:4:5", 0, {}},
        EthCase{"0g:1:2:3:4:5", 0, {}}, EthCase{"00:11:22:33:44:", 0, {}},
        EthCase{"", 0, {}},
        // The character after a group's first digit is its second digit
        // unless it ends the group, in the sixth group too.
        EthCase{"0:1:2:3:4:5f", 1, {0, 1, 2, 3, 4, 0x5f}},
        EthCase{"0:1:2:3:4:567", 0, {}}, EthCase{"0:1:2:3:4:5:", 0, {}},
        EthCase{"0:1:2:3:4:5x", 0, {}}, EthCase{":0:1:2:3:4", 0, {}},
        EthCase{"0:1:2:3:4", 0, {}}, EthCase{"0-1:2:3:4:5", 0, {}}));

// Every byte as a group's one digit: exactly the sixteen digits of either
// case take, with their values.
TEST(EthAddressDigits, EveryByteAsADigit) {
    // Starts at 1 because a zero byte would end the C string and leave an empty text. The counter
    // is an int so that it can reach 256 and stop.
    for (int c = 1; c < 256; c++) {
        const std::string text =
            std::string(1, static_cast<char>(c)) + ":0:0:0:0:0";
        // Stays -1 for a byte that must be refused, the colon included, as it leaves the first
        // group empty. For 'b' it becomes 1 + 10 = 11.
        int want = -1;
        if (c >= '0' && c <= '9')
            want = c - '0';
        else if (c >= 'a' && c <= 'f')
            want = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            want = c - 'A' + 10;
        std::array<uint8_t, 6> out{};
        ASSERT_EQ(ascii_to_ethaddress(text.c_str(), out.data()),
                  want >= 0 ? 1 : 0)
            << "byte " << c;
        if (want >= 0) {
            EXPECT_EQ(out[0], want) << "byte " << c;
        }
    }
}

// There is no ok field: base 0 marks a refusal, which is what tells "" from "0", both with value
// 0.
struct UnsignedCase {
    const char *text;
    uint32_t value;
    uint32_t base;
};

class Unsigned : public ::testing::TestWithParam<UnsignedCase> {};

TEST_P(Unsigned, Converts) {
    // 99 is none of the expected bases, so each row also proves that base was written.
    uint32_t base = 99;
    EXPECT_EQ(ascii_to_unsigned(GetParam().text, &base), GetParam().value);
    EXPECT_EQ(base, GetParam().base);
}

// A leading zero does not mean octal: "010" is ten. Either case of x selects base 16, and signs
// and spaces are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, Unsigned,
    ::testing::Values(
        UnsignedCase{"0", 0, 10}, UnsignedCase{"010", 10, 10},
        UnsignedCase{"4294967295", 4294967295u, 10},
        // Beyond 32 bits: refused, not wrapped.
        UnsignedCase{"4294967296", 0, 0}, UnsignedCase{"0x100000000", 0, 0},
        UnsignedCase{"0xffffffff0", 0, 0},
        UnsignedCase{"00000000004294967295", 4294967295u, 10},
        UnsignedCase{"0x1F", 31, 16}, UnsignedCase{"0X1f", 31, 16},
        UnsignedCase{"0x100000001", 0, 0}, UnsignedCase{"0X", 0, 0},
        UnsignedCase{"0x", 0, 0}, UnsignedCase{"12a", 0, 0},
        UnsignedCase{"-1", 0, 0}, UnsignedCase{"", 0, 0},
        UnsignedCase{"0xg", 0, 0}, UnsignedCase{"00", 0, 10},
        UnsignedCase{"0x0", 0, 16}, UnsignedCase{"0xFfFf", 65535, 16},
        UnsignedCase{"0xffffffff", 4294967295u, 16},
        UnsignedCase{"99999999999", 0, 0}, UnsignedCase{"ffff", 0, 0},
        UnsignedCase{"x1", 0, 0}, UnsignedCase{" 1", 0, 0},
        UnsignedCase{"1 ", 0, 0}, UnsignedCase{"0x-1", 0, 0},
        UnsignedCase{"+1", 0, 0}));

// A null text is refused like a malformed one, outputs untouched.
TEST(Converters, NullTextIsRefused) {
    // Shared by both calls: neither may write, so one check afterwards covers the two.
    uint32_t value = kUntouched;
    EXPECT_EQ(ascii_to_ipaddress(nullptr, &value), 0);
    EXPECT_EQ(ascii_to_ipmask(nullptr, &value), 0);
    EXPECT_EQ(value, kUntouched);
    std::array<uint8_t, 6> bytes{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ascii_to_ethaddress(nullptr, bytes.data()), 0);
    EXPECT_EQ(bytes, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    // Here the output does change: base goes from 99 to 0, the same refusal mark as for malformed
    // text.
    uint32_t base = 99;
    EXPECT_EQ(ascii_to_unsigned(nullptr, &base), 0u);
    EXPECT_EQ(base, 0u);
}

}  // namespace
