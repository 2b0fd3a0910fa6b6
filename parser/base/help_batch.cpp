// The help table's batch: the lines a library walk collects wait here and
// go into the chain together, by one stable sort and one merge along the
// chain, instead of by one sorted insertion each, which at a wide level
// costs a search through scattered towers per line.
// May call: the help table and libc.
//
// The batch belongs to the thread and holds the lines of one context at a
// time; it is emptied before any client code runs (base_help_batch_flush), so
// the chain a client sees is always sorted and complete.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/base_private.h"
#include "base/help_table_private.h"

namespace {

// A chain shorter than kBatchFrom takes its lines at once, so a short
// listing allocates nothing but its lines.  The batch grows from
// kBatchFirst to at most kBatchMost lines (32 bytes each) and is sorted in
// whenever it is full.
constexpr uint32_t kBatchFrom = 32;
constexpr uint32_t kBatchFirst = 64;
constexpr uint32_t kBatchMost = 16384;
// A batch this many times shorter than the chain is cheaper to insert line
// by line through the chain's index than to merge along the whole chain.
constexpr uint32_t kMergeRatio = 8;

struct Entry {
    BaseTextHead<3> head;
    parser_help_line_t *line;
};

struct Batch {
    parser_config_t *context;  // whose lines may wait (null: none's)
    uint32_t count;
    uint32_t capacity;
    Entry *entry;
};

// Read for every node a walk shows: initial-exec, one load from the thread
// pointer.
thread_local Batch batch __attribute__((tls_model("initial-exec"))) = {};

bool entry_before(const Entry &a, const Entry &b) {
    return base_text_sorts_before(a.line->syntax, a.head, b.line->syntax,
                                  b.head);
}

// The same, computed without a branch unless the heads are equal: which of
// two lines out of order goes first is a coin toss that a branch would
// mispredict half the time.
inline __attribute__((always_inline)) uintptr_t entry_before_flat(
    const Entry &a, const Entry &b) {
    const uint64_t *x = a.head.word;
    const uint64_t *y = b.head.word;
    uintptr_t less =
        (x[0] < y[0]) |
        ((x[0] == y[0]) & ((x[1] < y[1]) | ((x[1] == y[1]) & (x[2] < y[2]))));
    if (__builtin_expect((x[0] == y[0]) & (x[1] == y[1]) & (x[2] == y[2]), 0))
        return entry_before(a, b);
    return less;
}

// The entry that `take_second` chooses of two, without a branch.
const Entry *pick(uintptr_t take_second, const Entry *first,
                  const Entry *second) {
    uintptr_t mask = 0 - take_second;
    return reinterpret_cast<const Entry *>(
        (reinterpret_cast<uintptr_t>(second) & mask) |
        (reinterpret_cast<uintptr_t>(first) & ~mask));
}

// Merges the sorted runs [from, mid) and [mid, end) into out; on equal
// texts the left (earlier) one first.
void merge_runs(const Entry *from, const Entry *mid, const Entry *end,
                Entry *out) {
    const Entry *left = from;
    const Entry *right = mid;
    while (left < mid && right < end) {
        uintptr_t take_right = entry_before_flat(*right, *left);
        *out++ = *pick(take_right, left, right);
        right += take_right;
        left += 1 - take_right;
    }
    memcpy(out, left, static_cast<size_t>(mid - left) * sizeof(Entry));
    out += mid - left;
    memcpy(out, right, static_cast<size_t>(end - right) * sizeof(Entry));
}

// Merges two sorted runs of n entries each, from both ends at once: the
// front takes the n smallest, the back the n largest, and the two chains
// of dependent loads run side by side.  Neither end passes its run's
// bounds within n steps.  Equal texts: the left one first.
void merge_equal_runs(const Entry *left, const Entry *right, uint32_t n,
                      Entry *out) {
    const Entry *left_back = left + n - 1;
    const Entry *right_back = right + n - 1;
    Entry *out_back = out + 2 * static_cast<size_t>(n) - 1;
    for (uint32_t i = 0; i < n; i++) {
        uintptr_t front_right = entry_before_flat(*right, *left);
        *out++ = *pick(front_right, left, right);
        right += front_right;
        left += 1 - front_right;
        uintptr_t back_left = entry_before_flat(*right_back, *left_back);
        *out_back-- = *pick(back_left, right_back, left_back);
        left_back -= back_left;
        right_back -= 1 - back_left;
    }
}

// A stable bottom-up merge sort of n entries through scratch room for n
// more.
void merge_sort(Entry *e, Entry *scratch, uint32_t n) {
    Entry *from = e;
    Entry *to = scratch;
    for (uint32_t width = 1; width < n; width *= 2) {
        for (uint32_t start = 0; start < n; start += 2 * width) {
            uint32_t mid = start + width < n ? start + width : n;
            uint32_t end = mid + width < n ? mid + width : n;
            if (end - mid == width)
                merge_equal_runs(from + start, from + mid, width, to + start);
            else
                merge_runs(from + start, from + mid, from + end, to + start);
        }
        Entry *swap = from;
        from = to;
        to = swap;
    }
    if (from != e)
        memcpy(e, from, n * sizeof(Entry));
}

// Whether each entry sorts before the one in front of it (`falling`), or
// none does.
bool in_one_direction(const Entry *e, uint32_t n, bool falling) {
    for (uint32_t i = 1; i < n; i++)
        if (entry_before(e[i], e[i - 1]) != falling)
            return false;
    return true;
}

// Sorts the batch stably: lines that arrived in order, or in strictly
// reverse order, need no room; false when the room for a merge sort is
// short.
bool sort_batch(uint32_t n) {
    Entry *e = batch.entry;
    if (in_one_direction(e, n, false))
        return true;
    if (in_one_direction(e, n, true)) {
        for (uint32_t i = 0, j = n - 1; i < j; i++, j--) {
            Entry swap = e[i];
            e[i] = e[j];
            e[j] = swap;
        }
        return true;
    }
    auto *scratch = static_cast<Entry *>(malloc(n * sizeof(Entry)));
    if (scratch == nullptr)
        return false;
    merge_sort(e, scratch, n);
    free(scratch);
    return true;
}

// Merges the sorted batch into the chain, each line after the chain's
// lines that are not greater (they all arrived before it).
void merge_into_chain(parser_config_t *context, uint32_t n) {
    parser_help_line_t **place = &context->help_list;
    for (uint32_t i = 0; i < n; i++) {
        parser_help_line_t *line = batch.entry[i].line;
        while (*place != nullptr && strcmp(line->syntax, (*place)->syntax) >= 0)
            place = &(*place)->next;
        line->next = *place;
        *place = line;
        place = &line->next;
    }
}

// Puts every waiting line into the context's chain and empties the batch.
// Without room to sort, the lines go in one by one in their arrival order,
// which gives the same chain.
void sort_in(parser_config_t *context) {
    uint32_t n = batch.count;
    batch.count = 0;
    if (n == 0)
        return;
    if (base_help_chain_longer_than(context, n * kMergeRatio) ||
        !sort_batch(n)) {
        for (uint32_t i = 0; i < n; i++)
            base_help_table_insert(context, batch.entry[i].line);
        return;
    }
    merge_into_chain(context, n);
    base_help_forget_index(context);
}

// Room for one more line: the batch grows, or is sorted in when it holds
// kBatchMost lines; false when it cannot grow.
bool make_room(parser_config_t *context) {
    if (batch.count < batch.capacity)
        return true;
    if (batch.capacity == kBatchMost) {
        sort_in(context);
        return true;
    }
    uint32_t capacity = batch.capacity == 0 ? kBatchFirst : batch.capacity * 2;
    auto *grown =
        static_cast<Entry *>(realloc(batch.entry, capacity * sizeof(Entry)));
    if (grown == nullptr)
        return false;
    batch.entry = grown;
    batch.capacity = capacity;
    return true;
}

}  // namespace

void base_help_batch_begin(parser_config_t *context) {
    if (batch.context == context)
        return;
    base_help_batch_flush();
    if (base_debug_level() == 0)
        batch.context = context;
}

void base_help_batch_flush() {
    if (batch.context == nullptr)
        return;
    sort_in(batch.context);
    batch.context = nullptr;
}

bool base_help_batch_take(parser_config_t *context, parser_help_line_t *line,
                          size_t syntax_length, size_t readable) {
    if (batch.context != context) {
        base_help_batch_flush();
        return false;
    }
    if (batch.count == 0 &&
        !base_help_chain_longer_than(context, kBatchFrom - 1))
        return false;
    if (!make_room(context)) {
        sort_in(context);
        return false;
    }
    batch.entry[batch.count++] = {
        base_text_head<3>(line->syntax, syntax_length, readable), line};
    return true;
}

void base_help_batch_release() {
    base_help_batch_flush();
    free(batch.entry);
    batch.entry = nullptr;
    batch.capacity = 0;
}
