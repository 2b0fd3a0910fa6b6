// What the help table's two files share: the heads that order texts
// without reading them, the table's own sorted insertion and the batch
// that collects the lines of a library walk.  Nothing here is
// used outside parser/base.
#ifndef CLIPARSE_HELP_TABLE_PRIVATE_H
#define CLIPARSE_HELP_TABLE_PRIVATE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "cliparse.h"

// The first 8 * kWords bytes of a text as numbers whose order is their
// byte order (NUL and what follows it as zeros): two texts whose heads
// differ compare as their heads do, without reading the texts.  The
// index's towers keep sixteen bytes, which hold most keywords whole; the
// batch, whose sort compares each line about log2(n) times, keeps 24.
template <size_t kWords>
struct BaseTextHead {
    uint64_t word[kWords];
};

// Fills `words` (at most 4) numbers with the first bytes of a text of
// `length` bytes, of which (with what follows it) `readable` may be read.
void base_text_head_words(const char *text, size_t length, size_t readable,
                          uint64_t *word, size_t words);

template <size_t kWords>
BaseTextHead<kWords> base_text_head(const char *text, size_t length,
                                    size_t readable) {
    BaseTextHead<kWords> head;
    base_text_head_words(text, length, readable, head.word, kWords);
    return head;
}

template <size_t kWords>
BaseTextHead<kWords> base_text_head(const char *text) {
    size_t length = strnlen(text, 8 * kWords);
    return base_text_head<kWords>(text, length, length);
}

// Whether the text with this head sorts before the other (byte order, as
// strcmp), reading the texts only when the heads are equal and full.
template <size_t kWords>
bool base_text_sorts_before(const char *syntax,
                            const BaseTextHead<kWords> &head, const char *other,
                            const BaseTextHead<kWords> &other_head) {
    for (size_t i = 0; i < kWords; i++)
        if (head.word[i] != other_head.word[i])
            return head.word[i] < other_head.word[i];
    return (head.word[kWords - 1] & 0xff) != 0 &&
           strcmp(syntax + 8 * kWords, other + 8 * kWords) < 0;
}

using BaseHelpHead = BaseTextHead<2>;

// Puts the line into the context's chain after every line whose syntax is
// not greater (the index helping once the chain is long).
void base_help_table_insert(parser_config_t *context, parser_help_line_t *line);
// Whether the context's chain holds more than n lines.
bool base_help_chain_longer_than(parser_config_t *context, uint32_t n);
// Drops the index of the context's chain (the chain changed wholesale).
void base_help_forget_index(const parser_config_t *context);

// Keeps the line in the batch (true) when the context's lines are being
// batched and the chain is long enough to be worth it; false when the line
// is to be inserted at once, nothing being left in the batch then.
bool base_help_batch_take(parser_config_t *context, parser_help_line_t *line,
                          size_t syntax_length, size_t readable);
// Frees the batch's memory (when the listing closes; it holds nothing then).
void base_help_batch_release();

// Sorts the context's chain in router order (base_router_help) and gives
// the width of its syntax column (help_router.cpp).
int base_help_router_order(parser_config_t *context);

#endif  // CLIPARSE_HELP_TABLE_PRIVATE_H
