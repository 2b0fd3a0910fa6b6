// Outside text quoted in messages and help lines, with its control bytes
// escaped (BaseQuotedText, base_private.h).
// May call: libc only.

#include <stdint.h>
#include <string.h>

#include "base/base_private.h"

namespace {

// The length of the UTF-8 character at p when it is well formed and no C1
// control, else 0 (a NUL ends every check: nothing past it is read).
size_t kept_character(const unsigned char *p) {
    unsigned char lead = p[0];
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    size_t length = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        if (lead == 0xc2)
            low = 0xa0;  // U+0080 to U+009F are the C1 controls
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : low;    // no overlong form
        high = lead == 0xed ? 0x9f : high;  // no surrogate
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : low;
        high = lead == 0xf4 ? 0x8f : high;
    } else {
        return 0;
    }
    if (p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < length; i++)
        if (p[i] < 0x80 || p[i] > 0xbf)
            return 0;
    return length;
}

// The next piece of the text at p: how many bytes, and whether they are
// shown escaped.
size_t next_piece(const unsigned char *p, bool *escaped) {
    unsigned char c = p[0];
    *escaped = c < 0x20 || c == 0x7f;
    if (c < 0x80)
        return 1;
    if (size_t length = kept_character(p))
        return length;
    if (c == 0xc2 && p[1] >= 0x80 && p[1] <= 0x9f) {
        *escaped = true;  // an encoded C1 control, both bytes
        return 2;
    }
    *escaped = c <= 0x9f;  // a C1 control byte of its own
    return 1;
}

// Whether a word of eight bytes holds one outside printable ASCII (0x20 to
// 0x7e): a byte below 0x20 or equal to 0x7f borrows into its top bit, and
// a byte from 0x80 up has it already (the usual tests for a zero byte).
bool word_not_printable(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kTops = 0x8080808080808080ULL;
    uint64_t below_blank = (x - 0x20 * kOnes) & ~x;
    uint64_t del = x ^ (0x7f * kOnes);
    return ((x | below_blank | ((del - kOnes) & ~del)) & kTops) != 0;
}

// Printable ASCII, nearly every text, is passed over eight bytes at a
// time; the rest is taken piece by piece.
bool needs_escapes(const unsigned char *p) {
    size_t length = strlen(reinterpret_cast<const char *>(p));
    size_t at = 0;
    uint64_t word = 0;
    for (; at + 8 <= length; at += 8) {
        memcpy(&word, p + at, 8);
        if (word_not_printable(word))
            break;
    }
    if (at + 8 > length && length >= 8) {  // the last eight bytes, overlapping
        memcpy(&word, p + length - 8, 8);
        if (!word_not_printable(word))
            return false;
    }
    p += at;
    bool escaped = false;
    while (*p != '\0' && !escaped)
        p += next_piece(p, &escaped);
    return escaped;
}

}  // namespace

BaseQuotedText::BaseQuotedText(const char *text)
    : text_(base_text_or_empty(text)) {
    const auto *p = reinterpret_cast<const unsigned char *>(text_);
    if (!needs_escapes(p))
        return;
    static const char kHex[] = "0123456789abcdef";
    const size_t room = sizeof room_ - sizeof "...";
    size_t used = 0;
    while (*p != '\0') {
        bool escaped = false;
        size_t length = next_piece(p, &escaped);
        if (used + (escaped ? 4 * length : length) > room) {
            memcpy(room_ + used, "...", 3);
            used += 3;
            break;
        }
        for (size_t i = 0; i < length; i++, p++) {
            if (!escaped) {
                room_[used++] = static_cast<char>(*p);
                continue;
            }
            room_[used++] = '\\';
            room_[used++] = 'x';
            room_[used++] = kHex[*p >> 4];
            room_[used++] = kHex[*p & 15];
        }
    }
    room_[used] = '\0';
    text_ = room_;
}
