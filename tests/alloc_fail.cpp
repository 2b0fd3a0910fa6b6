// The allocation wrappers behind alloc_fail.h.  Blocks are tracked in a
// fixed table so that the wrappers never allocate themselves.
#include "alloc_fail.h"

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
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
    size_t live = 0;
    size_t sizes[kSizesKept] = {};
};

State &state() {
    static State s;
    return s;
}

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
    bool fail = (s.mode == kNth && s.calls == s.n) ||
                (s.mode == kEvery && s.n != 0 && s.calls % s.n == 0) ||
                s.mode == kAll;
    if (fail)
        s.failures++;
    return fail;
}

void track(void *block) {
    State &s = state();
    if (block == nullptr || s.mode == kOff)
        return;
    for (void *&slot : s.blocks)
        if (slot == nullptr) {
            slot = block;
            s.live++;
            return;
        }
    abort();  // more live blocks than a test should ever need
}

void untrack(void *block) {
    State &s = state();
    if (block == nullptr || s.live == 0)
        return;
    for (void *&slot : s.blocks)
        if (slot == block) {
            slot = nullptr;
            s.live--;
            return;
        }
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

Plan::Plan(Kind kind, unsigned n) {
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

namespace {
void (*free_inspector)(const void *block, size_t size);
}  // namespace

void inspect_frees(void (*inspect)(const void *block, size_t size)) {
    free_inspector = inspect;
}

// The block about to be freed, to the inspector when there is one.
void before_free(void *block) {
    if (free_inspector != nullptr && block != nullptr)
        free_inspector(block, malloc_usable_size(block));
}

}  // namespace alloc_fail

extern "C" {

void *__wrap_malloc(size_t size) {
    if (alloc_fail::next_fails(size))
        return nullptr;
    void *block = __real_malloc(size);
    alloc_fail::track(block);
    return block;
}

void *__wrap_calloc(size_t count, size_t size) {
    if (alloc_fail::next_fails(count * size))
        return nullptr;
    void *block = __real_calloc(count, size);
    alloc_fail::track(block);
    return block;
}

void *__wrap_realloc(void *block, size_t size) {
    if (alloc_fail::next_fails(size))
        return nullptr;  // the old block stays as it was
    void *moved = __real_realloc(block, size);
    if (moved != nullptr) {
        alloc_fail::untrack(block);
        alloc_fail::track(moved);
    }
    return moved;
}

char *__wrap_strdup(const char *text) {
    if (alloc_fail::next_fails(strlen(text) + 1))
        return nullptr;
    char *copy = __real_strdup(text);
    alloc_fail::track(copy);
    return copy;
}

void __wrap_free(void *block) {
    alloc_fail::before_free(block);
    alloc_fail::untrack(block);
    __real_free(block);
}

}  // extern "C"
