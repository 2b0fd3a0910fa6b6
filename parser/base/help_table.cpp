// The help text table: help lines printed at once, or collected in byte
// order of their syntax text while a listing is open and printed when it
// closes.
// May call: the I/O vector and libc.
//
// The chain through `next` is sorted at every moment.  A short chain is
// searched from its start; once a listing reaches kIndexFrom lines, an
// index keeps every line's place in sorted blocks of entries (the line and
// its syntax's first bytes), found by binary search over the blocks and
// within one: O(log n) comparisons an insertion, mostly over contiguous
// memory whatever the order of arrival, and lines arriving in order (or in
// reverse order) go to the end (or the start) at once.
// The index belongs to the listing under way on this thread and goes when
// the listing closes; a listing of another context, or a chain changed
// behind the table's back, makes it rebuild from the chain.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/base_private.h"
#include "cliparse.h"

namespace {

constexpr uint32_t kIndexFrom = 32;
constexpr uint32_t kBlockEntries = 64;

// The first kHeadBytes bytes of a text as numbers whose order is their
// byte order (NUL and what follows it as zeros): two texts whose heads
// differ compare as their heads do, without reading the texts.  Sixteen
// bytes hold most keywords whole, so the search seldom reads a line.
constexpr int kHeadWords = 2;
constexpr int kHeadBytes = 8 * kHeadWords;

struct Head {
    uint64_t word[kHeadWords];
};

Head text_head(const char *text) {
    Head head = {};
    for (uint64_t &word : head.word)
        for (int i = 0; i < 8; i++) {
            word = word << 8 | static_cast<unsigned char>(*text);
            if (*text != '\0')
                text++;
        }
    return head;
}

struct Entry {
    Head head;  // the syntax's first bytes, to compare
    parser_help_line_t *line;
};

// Entries in the chain's order; every block but the last two of a split
// holds at least one.
struct Block {
    uint32_t count;
    Entry entry[kBlockEntries];
};

// sorts_before for an entry's line, settled by the heads when they differ.
bool sorts_before_entry(const char *syntax, const Head &head, const Entry &e) {
    for (int i = 0; i < kHeadWords; i++)
        if (head.word[i] != e.head.word[i])
            return head.word[i] < e.head.word[i];
    return (head.word[kHeadWords - 1] & 0xff) != 0 &&
           strcmp(syntax + kHeadBytes, e.line->syntax + kHeadBytes) < 0;
}

// A block and a copy of its first entry, so that the search over the
// blocks reads one contiguous array.
struct Slot {
    Entry first;
    Block *block;
};

struct HelpIndex {
    const parser_config_t *context;
    const parser_help_line_t *first;  // the chain's first line when indexed
    parser_help_line_t *last;         // and its last
    uint32_t blocks;                  // in use
    uint32_t capacity;                // slots in `slot`
    Slot *slot;
};

thread_local HelpIndex *help_index = nullptr;

bool sorts_before(const char *syntax, const parser_help_line_t *line) {
    return strcmp(syntax, line->syntax) < 0;
}

void drop_index() {
    HelpIndex *ix = help_index;
    if (ix == nullptr)
        return;
    for (uint32_t b = 0; b < ix->blocks; b++)
        free(ix->slot[b].block);
    free(ix->slot);
    free(ix);
    help_index = nullptr;
}

// A new empty block at `at` in the block list; null without memory.
Block *add_block(HelpIndex *ix, uint32_t at) {
    if (ix->blocks == ix->capacity) {
        uint32_t capacity = ix->capacity * 2;
        auto *grown =
            static_cast<Slot *>(realloc(ix->slot, capacity * sizeof(Slot)));
        if (grown == nullptr)
            return nullptr;
        ix->slot = grown;
        ix->capacity = capacity;
    }
    auto *block = static_cast<Block *>(malloc(sizeof(Block)));
    if (block == nullptr)
        return nullptr;
    block->count = 0;
    memmove(&ix->slot[at + 1], &ix->slot[at], (ix->blocks - at) * sizeof(Slot));
    ix->slot[at].block = block;
    ix->blocks++;
    return block;
}

// Puts the line's entry at place `at` of block `b`, splitting a full
// block: in halves, or, at its very start or end, into a full one and the
// new entry's own, so that lines in (or against) order fill their blocks.
// False without memory.
bool insert_entry(HelpIndex *ix, uint32_t b, uint32_t at,
                  parser_help_line_t *line) {
    Block *block = ix->slot[b].block;
    if (block->count == kBlockEntries) {
        uint32_t keep = at == 0 || at == kBlockEntries ? at : kBlockEntries / 2;
        Block *upper = add_block(ix, b + 1);
        if (upper == nullptr)
            return false;
        upper->count = kBlockEntries - keep;
        memcpy(upper->entry, block->entry + keep, upper->count * sizeof(Entry));
        block->count = keep;
        if (at > keep || keep == kBlockEntries) {
            block = upper;
            at -= keep;
            b++;
        } else {
            ix->slot[b + 1].first = upper->entry[0];
        }
    }
    memmove(&block->entry[at + 1], &block->entry[at],
            (block->count - at) * sizeof(Entry));
    block->entry[at] = {text_head(line->syntax), line};
    block->count++;
    ix->slot[b].first = block->entry[0];
    return true;
}

// A new index of the context's chain, or null without memory.
HelpIndex *build_index(parser_config_t *context) {
    drop_index();
    auto *ix = static_cast<HelpIndex *>(malloc(sizeof(HelpIndex)));
    if (ix == nullptr)
        return nullptr;
    *ix = {context, context->help_list, nullptr, 0, 4, nullptr};
    help_index = ix;
    ix->slot = static_cast<Slot *>(malloc(ix->capacity * sizeof(Slot)));
    if (ix->slot == nullptr || add_block(ix, 0) == nullptr) {
        drop_index();
        return nullptr;
    }
    for (parser_help_line_t *line = context->help_list; line != nullptr;
         line = line->next) {
        uint32_t b = ix->blocks - 1;
        if (!insert_entry(ix, b, ix->slot[b].block->count, line)) {
            drop_index();
            return nullptr;
        }
        ix->last = line;
    }
    return ix;
}

// The index of the context's chain, built when the chain has grown long
// enough or no longer matches; null when the chain is short (or memory is).
HelpIndex *index_for(parser_config_t *context) {
    HelpIndex *ix = help_index;
    if (ix != nullptr && ix->context == context &&
        ix->first == context->help_list && ix->last != nullptr &&
        ix->last->next == nullptr)
        return ix;
    uint32_t n = 0;
    for (const parser_help_line_t *line = context->help_list;
         line != nullptr && n < kIndexFrom; line = line->next)
        n++;
    return n < kIndexFrom ? nullptr : build_index(context);
}

void link_after(parser_config_t *context, parser_help_line_t *before,
                parser_help_line_t *line) {
    parser_help_line_t **place =
        before != nullptr ? &before->next : &context->help_list;
    line->next = *place;
    *place = line;
}

// The place after the last entry whose syntax is not greater than the
// new line's: block `*b`, entry `*at` (the line at the place before it is
// the new line's predecessor in the chain; *at is 0 only before all).
void place_in_index(const HelpIndex *ix, const parser_help_line_t *line,
                    uint32_t *b, uint32_t *at) {
    const char *syntax = line->syntax;
    Head head = text_head(syntax);
    uint32_t lo = 0, hi = ix->blocks;  // the first block starting greater
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (sorts_before_entry(syntax, head, ix->slot[mid].first))
            hi = mid;
        else
            lo = mid + 1;
    }
    *b = lo > 0 ? lo - 1 : 0;
    const Block *block = ix->slot[*b].block;
    lo = 0;
    hi = block->count;  // the first entry greater
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (sorts_before_entry(syntax, head, block->entry[mid]))
            hi = mid;
        else
            lo = mid + 1;
    }
    *at = lo;
}

// The chain's line at place `at` of block `b` (null: none).
parser_help_line_t *line_at(const HelpIndex *ix, uint32_t b, uint32_t at) {
    if (at < ix->slot[b].block->count)
        return ix->slot[b].block->entry[at].line;
    return b + 1 < ix->blocks ? ix->slot[b + 1].first.line : nullptr;
}

// The chain's line just before place `at` of block `b`.
parser_help_line_t *line_before(const HelpIndex *ix, uint32_t b, uint32_t at) {
    if (at > 0)
        return ix->slot[b].block->entry[at - 1].line;
    if (b == 0)
        return nullptr;
    const Block *block = ix->slot[b - 1].block;
    return block->entry[block->count - 1].line;
}

// The last line whose syntax is not greater than the new line's (null:
// none), walking the chain from its start.
parser_help_line_t *place_in_chain(const parser_config_t *context,
                                   const parser_help_line_t *line) {
    parser_help_line_t *before = nullptr;
    for (parser_help_line_t *l = context->help_list;
         l != nullptr && !sorts_before(line->syntax, l); l = l->next)
        before = l;
    return before;
}

// Inserts after the last line whose syntax is not greater, so equal texts
// keep their order of arrival.  An index that finds no memory goes, and
// the line is placed by walking the chain: that costs only speed.
void insert_line(parser_config_t *context, parser_help_line_t *line) {
    HelpIndex *ix = index_for(context);
    if (ix == nullptr) {
        link_after(context, place_in_chain(context, line), line);
        return;
    }
    uint32_t b = 0, at = 0;  // before the first line
    if (!sorts_before(line->syntax, ix->last)) {
        b = ix->blocks - 1;
        at = ix->slot[b].block->count;
    } else if (!sorts_before(line->syntax, context->help_list)) {
        place_in_index(ix, line, &b, &at);
    }
    // Both neighbours from the index: reading the one before for its link
    // would wait for a line anywhere in memory.
    parser_help_line_t *before = line_before(ix, b, at);
    line->next = line_at(ix, b, at);
    *(before != nullptr ? &before->next : &context->help_list) = line;
    if (!insert_entry(ix, b, at, line)) {
        drop_index();
        return;
    }
    if (line->next == nullptr)
        ix->last = line;
    ix->first = context->help_list;
}

void print_help_line(const char *syntax, const char *help) {
    parser_printf("    %-19s   %s\n", syntax, help);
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

// Walks the index's entries ahead of the chain being printed, fetching
// their lines into the cache: lines that arrived out of order lie
// scattered, and the chain alone gives the next line only when the
// current one is read.  The chain stays what is printed; the index is only
// a hint (a pointer in it is fetched, never read).
class LineFetcher {
public:
    LineFetcher(const HelpIndex *ix, const parser_config_t *context)
        : ix_(ix != nullptr && ix->context == context ? ix : nullptr) {
        for (int i = 0; i < kAhead; i++)
            fetch_next();
    }
    void fetch_next() {
        if (ix_ == nullptr || b_ == ix_->blocks)
            return;
        __builtin_prefetch(ix_->slot[b_].block->entry[at_].line);
        if (++at_ == ix_->slot[b_].block->count) {
            b_++;
            at_ = 0;
        }
    }

private:
    static constexpr int kAhead = 8;
    const HelpIndex *ix_;
    uint32_t b_ = 0, at_ = 0;
};

// The context's listing ends: its index goes.
void forget_index(const parser_config_t *context) {
    if (help_index != nullptr && help_index->context == context)
        drop_index();
}

}  // namespace

void parser_start_help_text(parser_config_t *context) {
    // Lines still collected from an unclosed listing are released, not lost.
    if (context->help_collecting != 0)
        discard_help_lines(context);
    forget_index(context);
    context->help_collecting = 1;
    context->help_list = nullptr;
}

// Collected lines stay sorted by syntax text (byte order); equal texts keep
// their order of arrival.
void parser_display_help_text(const char *syntax, int /*reserved*/,
                              const char *help, parser_config_t *context) {
    if (context->help_collecting == 0) {
        print_help_line(syntax, help);
        return;
    }
    size_t syntax_len = strlen(syntax) + 1;
    size_t help_len = strlen(help) + 1;
    auto *line = static_cast<parser_help_line_t *>(
        malloc(sizeof(parser_help_line_t) + syntax_len + help_len));
    if (line == nullptr) {
        parser_printf("XXX Little memory remains.  Help string discarded.\n");
        return;
    }
    memcpy(line->syntax, syntax, syntax_len);
    line->help = line->syntax + syntax_len;
    memcpy(line->help, help, help_len);
    insert_line(context, line);
}

void parser_stop_help_text(parser_config_t *context) {
    if (context->help_collecting == 0)
        return;
    LineFetcher fetcher(help_index, context);
    parser_help_line_t *line = context->help_list;
    while (line != nullptr) {
        parser_help_line_t *next = line->next;
        fetcher.fetch_next();
        print_help_line(line->syntax, line->help);
        free(line);
        line = next;
    }
    forget_index(context);
    context->help_collecting = 0;
    context->help_list = nullptr;
}
