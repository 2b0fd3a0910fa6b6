// The allocation wrappers behind alloc_fail.h.  Blocks are tracked in a
// fixed table so that the wrappers never allocate themselves.
#include "alloc_fail.h"

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
// The allocating wrappers ask next_fails whether the armed plan refuses the call; if not, they
// forward to the __real_ function and hand the block to track. Frees are looked up in the table
// even when no plan is armed, so a block obtained under a plan can be released after disarm and
// still leave the live count. All of this shares one static State without a lock, so it expects
// one thread at a time.
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
char *__real_strdup(const char *text);
void __real_free(void *block);
}

namespace alloc_fail {
namespace {

enum Mode { kOff, kCountOnly, kNth, kEvery, kAll };

constexpr size_t kTracked = 4096;
constexpr unsigned kSizesKept = 4096;

struct State {
    Mode mode = kOff;
    unsigned n = 0;
    unsigned calls = 0;
    unsigned failures = 0;
    void *blocks[kTracked] = {};
    size_t block_sizes[kTracked] = {};
    size_t live = 0;
    size_t sizes[kSizesKept] = {};
    const char *watched = nullptr;  // FreeWatch's text, or null
    unsigned freed = 0;
    unsigned holding = 0;
};

State &state() {
    static State s;
    return s;
}

// Blocks and live are not reset, so what an earlier plan left behind still counts. Old sizes stay
// too: an index above calls() may give one from a previous plan.
void arm(Mode mode, unsigned n) {
    State &s = state();
    s.mode = mode;
    s.n = n;
    s.calls = 0;
    s.failures = 0;
}

// Counts one allocation of `size` bytes; true when it is to fail.
bool next_fails(size_t size) {
    State &s = state();
    if (s.mode == kOff)
        return false;
    s.calls++;
    if (s.calls <= kSizesKept)
        s.sizes[s.calls - 1] = size;
    // With n = 3, kNth fails call 3 alone and kEvery fails 3, 6, 9. The zero test guards the
    // remainder; kNth needs none, since calls is already at least 1.
    bool fail = (s.mode == kNth && s.calls == s.n) ||
                (s.mode == kEvery && s.n != 0 && s.calls % s.n == 0) ||
                s.mode == kAll;
    if (fail)
        s.failures++;
    return fail;
}

// Tracks a block whose first `kept` bytes hold what the caller wrote.
void track(void *block, size_t size, size_t kept = 0) {
    State &s = state();
    if (block == nullptr || s.mode == kOff)
        return;
    // While a watch is on, the rest of the block comes cleared: the search
    // then reads no byte that was never written (valgrind would take that
    // for a fault).
    if (s.watched != nullptr && kept < size)
        memset(static_cast<char *>(block) + kept, 0, size - kept);
    for (size_t i = 0; i < kTracked; i++)
        if (s.blocks[i] == nullptr) {
            s.blocks[i] = block;
            s.block_sizes[i] = size;
            s.live++;
            return;
        }
    abort();  // more live blocks than a test should ever need
}

// The tracked block's slot, or kTracked.
size_t slot_of(const void *block) {
    State &s = state();
    if (block == nullptr || s.live == 0)
        return kTracked;
    for (size_t i = 0; i < kTracked; i++)
        if (s.blocks[i] == block)
            return i;
    return kTracked;
}

void untrack(void *block) {
    State &s = state();
    size_t i = slot_of(block);
    if (i == kTracked)
        return;
    s.blocks[i] = nullptr;
    s.live--;
}

// Whether a tracked block about to go back to the heap holds the watched
// text (false when nothing is watched).
bool holds_watched(const void *block) {
    State &s = state();
    size_t i = slot_of(block);
    if (s.watched == nullptr || i == kTracked)
        return false;
    return memmem(block, s.block_sizes[i], s.watched, strlen(s.watched)) !=
           nullptr;
}

// A tracked block goes back to the heap.
void note_freed(bool held) {
    State &s = state();
    if (s.watched == nullptr)
        return;
    s.freed++;
    if (held)
        s.holding++;
}

}  // namespace

void count_only() { arm(kCountOnly, 0); }
void fail_nth(unsigned k) { arm(kNth, k); }
void fail_every(unsigned n) { arm(kEvery, n); }
void fail_all() { arm(kAll, 0); }
void disarm() { state().mode = kOff; }
unsigned calls() { return state().calls; }
unsigned failures() { return state().failures; }
size_t live() { return state().live; }

size_t size_of_call(unsigned i) {
    return i >= 1 && i <= kSizesKept ? state().sizes[i - 1] : 0;
}

FreeWatch::FreeWatch(const char *text) {
    count_only();
    state().watched = text;
    state().freed = 0;
    state().holding = 0;
}
FreeWatch::~FreeWatch() {
    state().watched = nullptr;
    disarm();
}
unsigned FreeWatch::freed() const { return state().freed; }
unsigned FreeWatch::holding() const { return state().holding; }

Plan::Plan(Kind kind, unsigned n) {
    // Inside Plan these labels are Plan::Kind values, which hide the Mode constants of the same
    // names.
    switch (kind) {
    case kCount:
        count_only();
        break;
    case kNth:
        fail_nth(n);
        break;
    case kEvery:
        fail_every(n);
        break;
    case kAll:
        fail_all();
        break;
    }
}

}  // namespace alloc_fail

extern "C" {

void *__wrap_malloc(size_t size) {
    if (alloc_fail::next_fails(size))
        return nullptr;
    void *block = __real_malloc(size);
    alloc_fail::track(block, size);
    return block;
}

void *__wrap_calloc(size_t count, size_t size) {
    if (alloc_fail::next_fails(count * size))
        return nullptr;
    void *block = __real_calloc(count, size);
    alloc_fail::track(block, count * size);
    return block;
}

void *__wrap_realloc(void *block, size_t size) {
    if (alloc_fail::next_fails(size))
        return nullptr;  // the old block stays as it was
    size_t slot = alloc_fail::slot_of(block);
    bool tracked = slot < alloc_fail::kTracked;
    size_t old_size = tracked ? alloc_fail::state().block_sizes[slot] : size;
    bool held = alloc_fail::holds_watched(block);
    void *moved = __real_realloc(block, size);
    if (moved != nullptr) {
        if (tracked && moved != block)
            alloc_fail::note_freed(held);  // the old block went back
        alloc_fail::untrack(block);
        alloc_fail::track(moved, size, old_size < size ? old_size : size);
    }
    return moved;
}

char *__wrap_strdup(const char *text) {
    if (alloc_fail::next_fails(strlen(text) + 1))
        return nullptr;
    char *copy = __real_strdup(text);
    alloc_fail::track(copy, strlen(text) + 1);
    return copy;
}

void __wrap_free(void *block) {
    if (alloc_fail::slot_of(block) < alloc_fail::kTracked)
        alloc_fail::note_freed(alloc_fail::holds_watched(block));
    alloc_fail::untrack(block);
    __real_free(block);
}

}  // extern "C"
