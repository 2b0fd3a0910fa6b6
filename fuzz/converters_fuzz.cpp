// Fuzz target: the four ascii_to_* converters on arbitrary text (the input
// up to its first NUL, in an exact-size copy so that a read past the
// terminator is caught), cross-checked:
//   - a refusal leaves the output exactly as it was (outputs live in
//     exact-size allocations, so a write past them is caught too);
//   - an accepted IP address prints back dotted to a text that converts
//     to the same value;
//   - a mask not in the 0x form reads the text as an address does, and is
//     that address or the prefix length it stands for; a mask prints back
//     in the 0x form to the same value;
//   - a mask in the 0x form has one to eight digits after the 0x;
//   - an Ethernet address prints back with colons to the same six bytes,
//     and its text is nothing but the six groups and their five colons;
//   - ascii_to_unsigned gives base 0 with the value 0, or base 10 or 16
//     with a value that prints back in that base to the same value and
//     base and is the platform's strtoull value of the digits; a text of
//     nothing but digits of its base is refused only beyond 32 bits.
#include <inttypes.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "fuzz_check.h"

namespace {

constexpr uint32_t kUntouched = 0xdeadbeefu;

template <typename T>
T *allocate_filled(size_t count, unsigned char fill) {
    T *p = static_cast<T *>(malloc(count * sizeof(T)));
    FUZZ_CHECK(p != nullptr);
    memset(p, fill, count * sizeof(T));
    return p;
}

bool is_hex_form(const char *text) { return text[0] == '0' && text[1] == 'x'; }

uint32_t prefix_mask(uint32_t length) {
    return length == 0 ? 0 : 0xffffffffu << (32 - length);
}

void check_ipaddress(const char *text) {
    uint32_t *out = allocate_filled<uint32_t>(1, 0xef);
    const uint32_t before = *out;
    if (ascii_to_ipaddress(text, out) == 0) {
        FUZZ_CHECK(*out == before);
    } else {
        char dotted[16];
        snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", *out >> 24,
                 (*out >> 16) & 0xff, (*out >> 8) & 0xff, *out & 0xff);
        uint32_t again = kUntouched;
        FUZZ_CHECK(ascii_to_ipaddress(dotted, &again) == 1);
        FUZZ_CHECK(again == *out);
    }
    free(out);
}

void check_ipmask(const char *text) {
    uint32_t *out = allocate_filled<uint32_t>(1, 0xef);
    const uint32_t before = *out;
    int ok = ascii_to_ipmask(text, out);
    if (!is_hex_form(text)) {
        uint32_t address = kUntouched;
        int dotted_ok = ascii_to_ipaddress(text, &address);
        FUZZ_CHECK(ok == dotted_ok);
        if (ok) {
            bool prefix = (address & 0x00ffffffu) == 0 && (address >> 24) <= 32;
            FUZZ_CHECK(*out == (prefix ? prefix_mask(address >> 24) : address));
        }
    }
    if (ok != 0 && is_hex_form(text)) {
        size_t digits = strlen(text) - 2;
        FUZZ_CHECK(digits >= 1 && digits <= 8);
    }
    if (ok == 0) {
        FUZZ_CHECK(*out == before);
    } else {
        char hex[16];
        snprintf(hex, sizeof hex, "0x%08" PRIx32, *out);
        uint32_t again = kUntouched;
        FUZZ_CHECK(ascii_to_ipmask(hex, &again) == 1);
        FUZZ_CHECK(again == *out);
    }
    free(out);
}

void check_ethaddress(const char *text) {
    uint8_t *out = allocate_filled<uint8_t>(6, 0xee);
    if (ascii_to_ethaddress(text, out) == 0) {
        for (int i = 0; i < 6; i++)
            FUZZ_CHECK(out[i] == 0xee);
    } else {
        char colons[18];
        snprintf(colons, sizeof colons, "%02x:%02x:%02x:%02x:%02x:%02x", out[0],
                 out[1], out[2], out[3], out[4], out[5]);
        uint8_t again[6] = {0};
        FUZZ_CHECK(ascii_to_ethaddress(colons, again) == 1);
        FUZZ_CHECK(memcmp(again, out, 6) == 0);
        size_t length = strlen(text);
        FUZZ_CHECK(length >= 11 && length <= 17);
        FUZZ_CHECK(strspn(text, "0123456789abcdefABCDEF:") == length);
        int colons_seen = 0;
        for (const char *p = text; *p != '\0'; p++)
            colons_seen += *p == ':';
        FUZZ_CHECK(colons_seen == 5);
    }
    free(out);
}

// The digits after a 0x or 0X prefix (hexadecimal), or the whole text.
const char *digits_of(const char *text, int *radix) {
    bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    *radix = hex ? 16 : 10;
    return hex ? text + 2 : text;
}

void check_unsigned(const char *text) {
    uint32_t base = kUntouched;
    uint32_t value = ascii_to_unsigned(text, &base);
    FUZZ_CHECK(base == 0 || base == 10 || base == 16);
    int radix = 10;
    const char *digits = digits_of(text, &radix);
    bool all_digits =
        *digits != '\0' &&
        strspn(digits, radix == 16 ? "0123456789abcdefABCDEF" : "0123456789") ==
            strlen(digits);
    if (base == 0) {
        FUZZ_CHECK(value == 0);
        if (all_digits)  // refused for its size alone
            FUZZ_CHECK(strtoull(digits, nullptr, radix) > UINT32_MAX);
        return;
    }
    FUZZ_CHECK(all_digits && static_cast<int>(base) == radix);
    FUZZ_CHECK(value == strtoull(digits, nullptr, radix));
    char printed[16];
    snprintf(printed, sizeof printed, base == 16 ? "0x%" PRIx32 : "%" PRIu32,
             value);
    uint32_t again_base = kUntouched;
    FUZZ_CHECK(ascii_to_unsigned(printed, &again_base) == value);
    FUZZ_CHECK(again_base == base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const void *nul = memchr(data, '\0', size);
    size_t len =
        nul != nullptr
            ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - data)
            : size;
    char *text = static_cast<char *>(malloc(len + 1));
    FUZZ_CHECK(text != nullptr);
    memcpy(text, data, len);
    text[len] = '\0';
    check_ipaddress(text);
    check_ipmask(text);
    check_ethaddress(text);
    check_unsigned(text);
    free(text);
    return 0;
}
