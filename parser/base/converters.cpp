// The text converters of addresses, masks and numbers: pure functions
// that write their output only on success (a null text is refused like a
// malformed one).  The node types convert every typed address with them.
// May call: libc only.

#include <stdint.h>
#include <string.h>

#include "cliparse.h"

namespace {

// Value of a hexadecimal digit, or -1.  Chosen by masks, without a branch:
// digits and letters come in no order a predictor could learn.
int hex_value(char c) {
    auto byte = static_cast<unsigned char>(c);
    unsigned digit = byte - unsigned{'0'};
    unsigned letter = (byte | 0x20u) - unsigned{'a'};
    unsigned is_digit = 0u - static_cast<unsigned>(digit < 10);
    unsigned is_letter = 0u - static_cast<unsigned>(letter < 6);
    unsigned value = (digit & is_digit) | ((letter + 10) & is_letter) |
                     ~(is_digit | is_letter);
    return static_cast<int>(value);
}

// One to four dotted decimal octets, left-aligned in 32 bits; a dot after
// the fourth octet ends the text.
bool parse_dotted(const char *text, uint32_t *out) {
    uint32_t value = 0;
    int octets = 0;
    const char *p = text;
    for (;;) {
        if (*p < '0' || *p > '9')
            return false;  // missing octet or stray character
        uint32_t octet = 0;
        while (*p >= '0' && *p <= '9') {
            octet = octet * 10 + static_cast<uint32_t>(*p - '0');
            if (octet > 255)
                return false;
            p++;
        }
        value = (value << 8) | octet;
        octets++;
        if (*p == '\0')
            break;
        if (*p != '.')
            return false;
        if (octets == 4)
            break;  // the rest after a fourth dot is ignored
        p++;
    }
    *out = octets == 4 ? value : value << (8 * (4 - octets));
    return true;
}

}  // namespace

int ascii_to_ipaddress(const char *text, uint32_t *address) {
    uint32_t value = 0;
    if (text == nullptr || !parse_dotted(text, &value))
        return 0;
    *address = value;
    return 1;
}

int ascii_to_ipmask(const char *text, uint32_t *mask) {
    uint32_t value = 0;
    if (text == nullptr)
        return 0;
    if (text[0] == '0' && text[1] == 'x') {
        int digits = 0;
        const char *p = text + 2;
        for (; *p != '\0'; p++) {
            int d = hex_value(*p);
            if (d < 0 || digits == 8)
                return 0;
            value = (value << 4) | static_cast<uint32_t>(d);
            digits++;
        }
        if (digits == 0)
            return 0;  // "0x" alone is no mask
        *mask = value << (4 * (8 - digits));
        return 1;
    }
    if (!parse_dotted(text, &value))
        return 0;
    uint32_t top = value >> 24;
    if ((value & 0x00ffffffu) == 0 && top <= 32)  // a prefix length
        value = top == 0 ? 0 : 0xffffffffu << (32 - top);
    *mask = value;
    return 1;
}

int ascii_to_ethaddress(const char *text, uint8_t address[6]) {
    uint8_t bytes[6];
    const char *p = text;
    if (p == nullptr)
        return 0;
    for (int group = 0; group < 6; group++) {
        int high = hex_value(*p);
        if (high < 0)
            return 0;  // empty group, or the text ended early
        p++;
        int value = high;
        if (*p != '\0' && *p != ':') {
            int low = hex_value(*p);
            if (low < 0)
                return 0;
            value = high * 16 + low;
            p++;
        }
        bytes[group] = static_cast<uint8_t>(value);
        if (group < 5) {
            if (*p != ':')
                return 0;
            p++;
        }
    }
    if (*p != '\0')
        return 0;  // a seventh group, a third digit, a trailing colon
    memcpy(address, bytes, sizeof bytes);
    return 1;
}

uint32_t ascii_to_unsigned(const char *text, uint32_t *base) {
    uint32_t radix = 10;
    const char *p = text;
    if (p == nullptr) {
        *base = 0;
        return 0;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        radix = 16;
        p += 2;
    }
    if (*p == '\0') {
        *base = 0;
        return 0;
    }
    uint32_t value = 0;
    for (; *p != '\0'; p++) {
        int d = hex_value(*p);
        if (d < 0 || static_cast<uint32_t>(d) >= radix) {
            *base = 0;
            return 0;
        }
        uint64_t next = uint64_t{value} * radix + static_cast<uint32_t>(d);
        if (next > UINT32_MAX) {
            *base = 0;  // beyond 32 bits: refused, not wrapped
            return 0;
        }
        value = static_cast<uint32_t>(next);
    }
    *base = radix;
    return value;
}
