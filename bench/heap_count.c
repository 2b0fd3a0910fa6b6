/* Heap call counting for the bench binaries only: the definitions below
 * take the place of the C library's entry points and forward to its
 * internal ones, counting while heap_count_start is in force. */
#include "heap_count.h"

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *pointer, size_t size);
extern void __libc_free(void *pointer);

static heap_counts_t counts;
static int counting;

void heap_count_start(void) { counting = 1; }
void heap_count_stop(void) { counting = 0; }
heap_counts_t heap_count_read(void) { return counts; }

void *malloc(size_t size) {
    if (counting) {
        counts.allocations++;
        counts.bytes += size;
    }
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) {
    if (counting) {
        counts.allocations++;
        counts.bytes += count * size;
    }
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size) {
    if (counting) {
        counts.allocations++;
        counts.bytes += size;
    }
    return __libc_realloc(pointer, size);
}

void free(void *pointer) {
    if (counting && pointer != NULL)
        counts.frees++;
    __libc_free(pointer);
}
