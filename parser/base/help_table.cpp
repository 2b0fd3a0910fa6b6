// The help text table: help lines printed at once, or collected in byte
// order of their syntax text while a listing is open and printed when it
// closes.
// May call: the help table's batch, the I/O vector and libc.
//
// The chain through `next` is sorted whenever client code runs: lines that
// a library walk collects may wait in the batch (help_batch.cpp) until the
// walk is about to call the client or to return; every other line is
// inserted on arrival.  A short chain is searched from its start; once a
// listing reaches kIndexFrom lines, a skip list over the chain (the chain
// is its bottom level) makes each insertion O(log n) comparisons, and lines
// arriving in order (or in reverse order) go to the end (or the start) at
// once.
// The index belongs to the listing under way on this thread and goes when
// the listing closes; a listing of another context, or a chain changed
// behind the table's back, makes it rebuild from the chain.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/base_private.h"
#include "base/help_table_private.h"
#include "cliparse.h"

// Eight bytes as a number whose order is their byte order.
static uint64_t big_endian_word(const unsigned char *bytes) {
    uint64_t word = 0;
    memcpy(&word, bytes, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// Where the bytes may be read in place, whole words are loaded and the
// bytes past the text cleared; otherwise the text is copied out first.
void base_text_head_words(const char *text, size_t length, size_t readable,
                          uint64_t *word, size_t words) {
    unsigned char bytes[32] = {};
    const auto *from = reinterpret_cast<const unsigned char *>(text);
    if (readable < 8 * words) {
        memcpy(bytes, text, length < 8 * words ? length : 8 * words);
        from = bytes;
    }
    for (size_t w = 0; w < words; w++) {
        size_t kept = length > 8 * w ? length - 8 * w : 0;
        uint64_t mask = kept >= 8   ? ~uint64_t{0}
                        : kept == 0 ? 0
                                    : ~uint64_t{0} << (64 - 8 * kept);
        word[w] = big_endian_word(from + 8 * w) & mask;
    }
}

namespace {

constexpr uint32_t kIndexFrom = 32;
// Towers rise a level with probability 1/4; 4^7 lines fill the levels.
constexpr uint32_t kLevels = 8;

// A line with links above the chain; link[l - 1] is the next tower at
// level l (0: none, tower 0 being the header that precedes every line).
struct Tower {
    parser_help_line_t *line;
    BaseHelpHead head;  // the syntax's first bytes, to compare
    uint32_t link[kLevels - 1];
};

// sorts_before for a tower's line, settled by the heads when they differ.
// The towers, which lie scattered when lines arrive out of order, keep
// the heads so that the search seldom reads a line.
bool sorts_before_tower(const char *syntax, const BaseHelpHead &head,
                        const Tower &t) {
    return base_text_sorts_before(syntax, head, t.line->syntax, t.head);
}

struct HelpIndex {
    const parser_config_t *context;
    const parser_help_line_t *first;  // the chain's first line when indexed
    parser_help_line_t *last;         // and its last
    uint32_t lines;
    uint32_t towers;  // in use, the header included
    uint32_t capacity;
    uint32_t last_tower[kLevels];  // the last tower of each level
    Tower tower[1];                // then capacity - 1 more
};

// Initial-exec, as the batch's: one load from the thread pointer, no call
// into the dynamic loader for each insertion.
thread_local HelpIndex *help_index __attribute__((tls_model("initial-exec"))) =
    nullptr;

bool sorts_before(const char *syntax, const parser_help_line_t *line) {
    return strcmp(syntax, line->syntax) < 0;
}

// A height from 1 to kLevels fixed by the line's arrival number (so a
// listing always builds the same list), spread by a mixing function so
// that no order of arrival makes the list degenerate.
uint32_t tower_height(uint32_t arrival) {
    uint64_t x = arrival + 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    uint32_t height = 1;
    while (height < kLevels && (x & 3) == 0) {
        height++;
        x >>= 2;
    }
    return height;
}

size_t index_bytes(uint32_t capacity) {
    return sizeof(HelpIndex) + (capacity - 1) * sizeof(Tower);
}

void drop_index() {
    free(help_index);
    help_index = nullptr;
}

// Gives the line a tower of its arrival's height behind `before` (the
// towers it follows at each level); a line of height 1, or one whose tower
// finds no memory, stays in the chain alone and costs only speed.
void raise_tower(parser_help_line_t *line, const uint32_t before[kLevels]) {
    HelpIndex *ix = help_index;
    uint32_t height = tower_height(ix->lines);
    if (height == 1)
        return;
    if (ix->towers == ix->capacity) {
        auto *grown = static_cast<HelpIndex *>(
            realloc(ix, index_bytes(ix->capacity * 2)));
        if (grown == nullptr)
            return;
        grown->capacity *= 2;
        ix = help_index = grown;
    }
    uint32_t t = ix->towers++;
    ix->tower[t].line = line;
    ix->tower[t].head = base_text_head<2>(line->syntax);
    for (uint32_t level = 1; level < kLevels; level++) {
        uint32_t *from = &ix->tower[before[level]].link[level - 1];
        uint32_t *link = &ix->tower[t].link[level - 1];
        *link = level < height ? *from : 0;
        if (level < height) {
            *from = t;
            if (*link == 0)
                ix->last_tower[level] = t;
        }
    }
}

// A new index of the context's chain, or null without memory.
HelpIndex *build_index(parser_config_t *context) {
    drop_index();
    constexpr uint32_t kCapacity = kIndexFrom;
    auto *ix = static_cast<HelpIndex *>(malloc(index_bytes(kCapacity)));
    if (ix == nullptr)
        return nullptr;
    memset(ix, 0, index_bytes(kCapacity));
    ix->context = context;
    ix->first = context->help_list;
    ix->towers = 1;
    ix->capacity = kCapacity;
    help_index = ix;
    for (parser_help_line_t *line = context->help_list; line != nullptr;
         line = line->next) {
        help_index->lines++;
        help_index->last = line;
        uint32_t towers_before[kLevels];  // raising may move the index
        memcpy(towers_before, help_index->last_tower, sizeof towers_before);
        raise_tower(line, towers_before);
    }
    return help_index;
}

// The thread's index when it is that of the context's chain as it stands.
HelpIndex *current_index(const parser_config_t *context) {
    HelpIndex *ix = help_index;
    if (ix != nullptr && ix->context == context &&
        ix->first == context->help_list && ix->last != nullptr &&
        ix->last->next == nullptr)
        return ix;
    return nullptr;
}

// Whether the chain holds more than n lines, walking at most n + 1 of them.
bool chain_holds_more(const parser_config_t *context, uint32_t n) {
    const parser_help_line_t *line = context->help_list;
    for (uint32_t i = 0; i < n && line != nullptr; i++)
        line = line->next;
    return line != nullptr;
}

// The index of the context's chain, built when the chain has grown long
// enough or no longer matches; null when the chain is short (or memory is).
HelpIndex *index_for(parser_config_t *context) {
    if (HelpIndex *ix = current_index(context))
        return ix;
    return chain_holds_more(context, kIndexFrom - 1) ? build_index(context)
                                                     : nullptr;
}

void link_after(parser_config_t *context, parser_help_line_t *before,
                parser_help_line_t *line) {
    parser_help_line_t **place =
        before != nullptr ? &before->next : &context->help_list;
    line->next = *place;
    *place = line;
}

// The last line whose syntax is not greater than the new line's (null:
// none), and the last tower at each level before it.
parser_help_line_t *place_in_index(parser_config_t *context,
                                   const HelpIndex *ix,
                                   const parser_help_line_t *line,
                                   uint32_t towers_before[kLevels]) {
    if (context->help_list == nullptr ||
        sorts_before(line->syntax, context->help_list))
        return nullptr;  // the header precedes it at every level
    if (!sorts_before(line->syntax, ix->last)) {
        memcpy(towers_before, ix->last_tower, sizeof ix->last_tower);
        return ix->last;
    }
    BaseHelpHead head = base_text_head<2>(line->syntax);
    uint32_t t = 0;
    for (uint32_t level = kLevels - 1; level > 0; level--) {
        uint32_t n = 0;
        while ((n = ix->tower[t].link[level - 1]) != 0 &&
               !sorts_before_tower(line->syntax, head, ix->tower[n]))
            t = n;
        towers_before[level] = t;
    }
    parser_help_line_t *before = t != 0 ? ix->tower[t].line : nullptr;
    for (parser_help_line_t *l = before != nullptr ? before->next
                                                   : context->help_list;
         l != nullptr && !sorts_before(line->syntax, l); l = l->next)
        before = l;
    return before;
}

}  // namespace

// Inserts after the last line whose syntax is not greater, so equal texts
// keep their order of arrival.
void base_help_table_insert(parser_config_t *context,
                            parser_help_line_t *line) {
    HelpIndex *ix = index_for(context);
    if (ix == nullptr) {
        parser_help_line_t *before = nullptr;
        for (parser_help_line_t *l = context->help_list;
             l != nullptr && !sorts_before(line->syntax, l); l = l->next)
            before = l;
        link_after(context, before, line);
        return;
    }
    uint32_t towers_before[kLevels] = {};
    link_after(context, place_in_index(context, ix, line, towers_before), line);
    if (line->next == nullptr)
        ix->last = line;
    ix->first = context->help_list;
    ix->lines++;
    raise_tower(line, towers_before);
}

bool base_help_chain_longer_than(parser_config_t *context, uint32_t n) {
    if (const HelpIndex *ix = current_index(context))
        return ix->lines > n;
    return chain_holds_more(context, n);
}

void base_help_forget_index(const parser_config_t *context) {
    if (help_index != nullptr && help_index->context == context)
        drop_index();
}

__thread bool base_router_help __attribute__((tls_model("initial-exec")));

namespace {

constexpr int kSyntaxWidth = 19;

// A line's texts may be a client's outside data (a generated keyword, a
// name a dynamic node lists): shown with their control bytes escaped.
void print_help_line(const char *syntax, const char *help, int width) {
    parser_printf("    %-*s   %s\n", width, BaseQuotedText(syntax).c_str(),
                  BaseQuotedText(help).c_str());
}

// Releases collected lines without printing them.
void discard_help_lines(parser_config_t *context) {
    parser_help_line_t *line = context->help_list;
    while (line != nullptr) {
        parser_help_line_t *next = line->next;
        free(line);
        line = next;
    }
    context->help_list = nullptr;
}

// The context's listing ends: the lines waiting in the batch join the
// chain, and the batch's memory and the index go.
void end_batch_and_index(const parser_config_t *context) {
    base_help_batch_release();
    base_help_forget_index(context);
}

}  // namespace

void parser_start_help_text(parser_config_t *context) {
    // Lines still collected from an unclosed listing are released, not lost.
    end_batch_and_index(context);
    if (context->help_collecting != 0)
        discard_help_lines(context);
    context->help_collecting = 1;
    context->help_list = nullptr;
}

// Collected lines stay sorted by syntax text (byte order); equal texts keep
// their order of arrival.
void parser_display_help_text(const char *syntax, int /*reserved*/,
                              const char *help, parser_config_t *context) {
    if (context->help_collecting == 0) {
        base_help_batch_flush();
        print_help_line(syntax, help, kSyntaxWidth);
        return;
    }
    size_t syntax_len = strlen(syntax) + 1;
    size_t help_len = strlen(help) + 1;
    auto *line = static_cast<parser_help_line_t *>(
        malloc(sizeof(parser_help_line_t) + syntax_len + help_len));
    if (line == nullptr) {
        base_help_batch_flush();
        base_low_memory("Help string discarded.");
        return;
    }
    memcpy(line->syntax, syntax, syntax_len);
    line->help = line->syntax + syntax_len;
    memcpy(line->help, help, help_len);
    if (!base_help_batch_take(context, line, syntax_len - 1,
                              syntax_len + help_len))
        base_help_table_insert(context, line);
}

void parser_stop_help_text(parser_config_t *context) {
    if (context->help_collecting == 0)
        return;
    end_batch_and_index(context);
    int width =
        base_router_help ? base_help_router_order(context) : kSyntaxWidth;
    parser_help_line_t *line = context->help_list;
    while (line != nullptr) {
        parser_help_line_t *next = line->next;
        print_help_line(line->syntax, line->help, width);
        free(line);
        line = next;
    }
    context->help_collecting = 0;
    context->help_list = nullptr;
}
