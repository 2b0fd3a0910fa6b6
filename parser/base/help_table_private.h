// What the help table's two files share: the sixteen-byte heads that
// order texts without reading them, the table's own sorted insertion and
// the batch that collects the lines of a library walk.  Nothing here is
// used outside parser/base.
#ifndef CLIPARSE_HELP_TABLE_PRIVATE_H
#define CLIPARSE_HELP_TABLE_PRIVATE_H

#include <stdint.h>
#include <string.h>

#include "cliparse.h"

// The first kHeadBytes bytes of a text as numbers whose order is their
// byte order (NUL and what follows it as zeros): two texts whose heads
// differ compare as their heads do, without reading the texts.  Sixteen
// bytes hold most keywords whole.
constexpr int kHeadWords = 2;
constexpr int kHeadBytes = 8 * kHeadWords;

struct HelpHead {
    uint64_t word[kHeadWords];
};

HelpHead help_text_head(const char *text);

// Whether the text with this head sorts before the other (byte order, as
// strcmp), reading the texts only when the heads are equal and full.
inline bool help_sorts_before(const char *syntax, const HelpHead &head,
                              const char *other, const HelpHead &other_head) {
    for (int i = 0; i < kHeadWords; i++)
        if (head.word[i] != other_head.word[i])
            return head.word[i] < other_head.word[i];
    return (head.word[kHeadWords - 1] & 0xff) != 0 &&
           strcmp(syntax + kHeadBytes, other + kHeadBytes) < 0;
}

// Puts the line into the context's chain after every line whose syntax is
// not greater (the index helping once the chain is long).
void help_table_insert(parser_config_t *context, parser_help_line_t *line);
// Whether the context's chain holds more than n lines.
bool help_chain_longer_than(parser_config_t *context, uint32_t n);
// Drops the index of the context's chain (the chain changed wholesale).
void help_forget_index(const parser_config_t *context);

// Keeps the line in the batch (true) when the context's lines are being
// batched and the chain is long enough to be worth it; false when the line
// is to be inserted at once, nothing being left in the batch then.
bool help_batch_take(parser_config_t *context, parser_help_line_t *line);
// Frees the batch's memory (when the listing closes; it holds nothing then).
void help_batch_release();

#endif  // CLIPARSE_HELP_TABLE_PRIVATE_H
