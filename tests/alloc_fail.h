// Allocation-failure injection for the test binary.  The binary is linked
// with --wrap for malloc, calloc, realloc, strdup and free, so every call
// the library (or a test) makes goes through the wrappers in
// alloc_fail.cpp; they forward to the C library unless a plan is armed.
// While a plan is armed every allocation is counted, the planned ones fail,
// and the blocks handed out are tracked until they are freed, so that a
// test can tell whether anything allocated under the plan was left behind,
// and what a block still held when it was freed.
// The shipped library is built without any of this.
#ifndef CLIPARSE_TESTS_ALLOC_FAIL_H
#define CLIPARSE_TESTS_ALLOC_FAIL_H

#include <stddef.h>

namespace alloc_fail {

// Counts and tracks, fails nothing.
void count_only();
// Fails the k-th allocation (1 = the first after arming), only that one.
void fail_nth(unsigned k);
// Fails every n-th allocation: the n-th, the 2n-th, ...
void fail_every(unsigned n);
// Fails every allocation.
void fail_all();
// Stops counting and failing; tracked blocks stay tracked until freed.
void disarm();

unsigned calls();     // allocations counted since arming
unsigned failures();  // of those, the ones made to fail
size_t live();        // blocks allocated while armed and not yet freed
// Size asked for by the i-th counted allocation (1-based; 0 if unknown).
size_t size_of_call(unsigned i);

// Freed memory that still holds a text: while a watch is on, every block
// allocated (and tracked, as under count_only) is searched for the text at
// the moment it goes back to the heap, by free or by a realloc that moves
// it.  Arms count_only; the watch ends with the scope.
class FreeWatch {
public:
    explicit FreeWatch(const char *text);
    ~FreeWatch();
    FreeWatch(const FreeWatch &) = delete;
    FreeWatch &operator=(const FreeWatch &) = delete;
    unsigned freed() const;    // tracked blocks freed since the watch began
    unsigned holding() const;  // of those, the ones that held the text
};

// Arms a plan for one scope.
class Plan {
public:
    enum Kind { kCount, kNth, kEvery, kAll };
    explicit Plan(Kind kind, unsigned n = 0);
    ~Plan() { disarm(); }
    Plan(const Plan &) = delete;
    Plan &operator=(const Plan &) = delete;
};

}  // namespace alloc_fail

#endif  // CLIPARSE_TESTS_ALLOC_FAIL_H
